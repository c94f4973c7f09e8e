#!/bin/sh
# Retrains the detector, then the recogniser and the direction classifier, with
# fixed seeds, and exports all three to models/.
#   sh training/retrain_all.sh          resume any stopped run
#   FRESH=1 sh training/retrain_all.sh  start every model over
# Detector v3 is detector v2 (training/checkpoints/det_v2.pt, one fresh 5000-step run of
# det/train.py's defaults) fine-tuned for 2500 steps on the grown-box targets.
set -e
cd "$(dirname "$0")/.."
PY=/usr/bin/python3
export OPENBLAS_NUM_THREADS=1 OMP_WAIT_POLICY=PASSIVE
mkdir -p training/det/runs/v3 training/logs
if [ "${FRESH:-0}" = 1 ]; then DET_FRESH=--fresh; else DET_FRESH=; fi
$PY training/det/train.py --run training/det/runs/v3 --init training/checkpoints/det_v2.pt --steps 2500 \
    --lr 1.5e-3 --threads 3 --workers 2 $DET_FRESH >> training/logs/det3.log 2>&1
$PY training/det/export.py --ckpt training/det/runs/v3/best.pt
$PY training/det/validate.py --ckpt training/det/runs/v3/best.pt --synthetic 100
sh training/rec/retrain_all.sh
