#!/bin/sh
# Retrains the detector, then the recogniser and the direction classifier, with
# fixed seeds, and exports all three to models/.
#   sh training/retrain_all.sh          resume any stopped run
#   FRESH=1 sh training/retrain_all.sh  start every model over
# Detector v3 is detector v2 (training/checkpoints/det_v2.pt, one fresh 5000-step run of
# det/train.py's defaults) fine-tuned for 2500 steps on the grown-box targets, then 1200 steps
# more from that run's best with the target regions moved in 1.2 px per side instead of 0.8:
# the first stage's boxes left 3.2-3.8 px around the ink and lost short items to loose boxes.
set -e
cd "$(dirname "$0")/.."
PY=/usr/bin/python3
export OPENBLAS_NUM_THREADS=1 OMP_WAIT_POLICY=PASSIVE
mkdir -p training/det/runs/v3 training/det/runs/v3c training/logs
if [ "${FRESH:-0}" = 1 ]; then DET_FRESH=--fresh; else DET_FRESH=; fi
$PY training/det/train.py --run training/det/runs/v3 --init training/checkpoints/det_v2.pt --steps 2500 \
    --lr 1.5e-3 --threads 3 --workers 2 $DET_FRESH >> training/logs/det3.log 2>&1
$PY training/det/train.py --run training/det/runs/v3c --init training/det/runs/v3/best.pt --steps 1200 \
    --lr 8e-4 --threads 2 --workers 2 --extra-shrink 1.2 $DET_FRESH >> training/logs/det3c.log 2>&1
$PY training/det/export.py --ckpt training/det/runs/v3c/best.pt
$PY training/det/validate.py --ckpt training/det/runs/v3c/best.pt --synthetic 100
sh training/rec/retrain_all.sh
