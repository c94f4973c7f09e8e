#!/bin/sh
# Retrain the recogniser (v3) and the direction classifier from scratch with the fixed seeds,
# then export both to models/ and refresh the model test's references.
#   sh training/rec/retrain_all.sh            (logs: training/logs/rec3.log, cls.log)
# The recogniser trains in one cosine cycle of 5000 steps of 32 lines: synthetic lines only up
# to step 2500, then with 35 % of each batch cut by the engine itself from synthetic pages
# (rec/harvest.py with the bundled detector; needs the built worker in build/bin). A stopped run
# resumes from training/runs/{rec3,cls}/last.pt when started again; FRESH=1 removes those first.
# One BLAS thread per process: the LSTM's small products are fastest single-threaded, and
# OpenBLAS's own threads beside PyTorch's starve the machine (40x slower steps measured).
set -e
cd "$(dirname "$0")/.."
PY=/usr/bin/python3
export OPENBLAS_NUM_THREADS=1 OMP_WAIT_POLICY=PASSIVE
mkdir -p logs
if [ "${FRESH:-0}" = 1 ]; then rm -rf runs/rec3 runs/rec3b runs/cls runs/harvest; fi
$PY -m common.charset
REC_ARGS="--run-dir runs/rec3 --steps ${REC_STEPS:-5000} --batch 32 --lr 2e-3 --threads 6 --workers 4 --val 1000 --seed 3"
(
  # The first half stops at step 2500 (it saves last.pt there); the second resumes with the
  # engine-cut lines mixed in.
  $PY -m rec.train $REC_ARGS --stop-at 2500 >> logs/rec3.log 2>&1
  [ -f runs/harvest/labels.tsv ] || $PY -m rec.harvest --out runs/harvest --pages 400 --jobs 3 -- \
      --det_model_dir=../models/det --rec_model_dir=../models/rec --cls_model_dir=../models/cls
  $PY -m rec.train $REC_ARGS --harvest runs/harvest --harvest-share 0.35 >> logs/rec3.log 2>&1
) &
REC=$!
$PY -m cls.train --steps "${CLS_STEPS:-8000}" --threads 2 --workers 1 >> logs/cls.log 2>&1 &
CLS=$!
wait $REC
wait $CLS
# Second cycle (v3.1): 1500 steps from the first cycle's best with new lines, half the rate.
$PY -m rec.train --init runs/rec3/best.pt --run-dir runs/rec3b --steps "${REC2_STEPS:-1500}" --lr 1e-3 \
    --seed 4 --threads 6 --workers 4 --val 1000 --eval-every 250 --harvest runs/harvest \
    --harvest-share 0.35 >> logs/rec3b.log 2>&1
$PY -m rec.export --ckpt runs/rec3b/best.pt --fixtures
$PY -m cls.export --fixtures
$PY -m rec.validate --ckpt runs/rec3b/best.pt
$PY -m rec.evalcrops --cls
