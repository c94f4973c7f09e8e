#!/bin/sh
# Train the CJK recogniser (dictionary cjk_v1) in the background-friendly form used here:
# 4 PyTorch threads and 2 loader processes, one BLAS thread per process (the LSTM's small
# products are fastest single-threaded; OpenBLAS threads beside PyTorch's starve the machine).
#   sh training/rec_cjk/train.sh                 resume training/runs/cjk1 (or start it)
#   INIT=path/to/latin_or_cjk.pt sh ...          first start from that checkpoint's weights
#   STEPS=4000 sh ...                            length of the cosine cycle
# Log: training/logs/cjk1.log; checkpoints: training/runs/cjk1/{last,best}.pt.
set -e
cd "$(dirname "$0")/.."
export OPENBLAS_NUM_THREADS=1 OMP_WAIT_POLICY=PASSIVE
mkdir -p logs runs/cjk1
INIT_ARG=
if [ -n "${INIT:-}" ] && [ ! -e runs/cjk1/last.pt ]; then INIT_ARG="--init $INIT"; fi
exec /usr/bin/python3 -m rec_cjk.train --run-dir runs/cjk1 --steps "${STEPS:-4000}" --batch 32 \
    --lr "${LR:-2e-3}" --threads 4 --workers 2 --seed 11 $INIT_ARG >> logs/cjk1.log 2>&1
