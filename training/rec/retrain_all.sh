#!/bin/sh
# Retrain the recogniser and the direction classifier from scratch with the fixed seeds,
# then export both to models/ and refresh the model test's references.
#   sh training/rec/retrain_all.sh            (logs: training/logs/rec.log, cls.log)
# The recogniser trains in two cosine cycles: 16000 steps from scratch, then 10000
# more from the first cycle's best weights with new lines (seed 2) and half the
# learning rate. A stopped run resumes from training/runs/{rec,rec2,cls}/last.pt
# when started again; FRESH=1 removes those checkpoints first.
set -e
cd "$(dirname "$0")/.."
PY=/usr/bin/python3
mkdir -p logs
if [ "${FRESH:-0}" = 1 ]; then rm -rf runs/rec runs/rec2 runs/cls; fi
$PY -m common.charset
$PY -m rec.train --steps "${REC_STEPS:-16000}" --batch 32 --lr 2e-3 --threads 6 --workers 3 \
    >> logs/rec.log 2>&1 &
REC=$!
$PY -m cls.train --steps "${CLS_STEPS:-8000}" --threads 2 --workers 1 >> logs/cls.log 2>&1 &
CLS=$!
wait $REC
$PY -m rec.train --init runs/rec/best.pt --run-dir runs/rec2 --steps "${REC2_STEPS:-10000}" --batch 32 \
    --lr 1e-3 --seed 2 --threads 8 --workers 4 >> logs/rec2.log 2>&1
wait $CLS
$PY -m rec.export --ckpt runs/rec2/best.pt --fixtures
$PY -m cls.export --fixtures
$PY -m rec.evalcrops --cls
