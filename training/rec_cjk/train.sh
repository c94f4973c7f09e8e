#!/bin/sh
# Train the CJK recogniser (dictionary cjk_v1) in the background-friendly form used here:
# 4 PyTorch threads and 2 loader processes, one BLAS thread per process (the LSTM's small
# products are fastest single-threaded; OpenBLAS threads beside PyTorch's starve the machine).
#   sh training/rec_cjk/train.sh                 resume training/runs/$RUN (or start it)
#   INIT=checkpoints/rec_cjk_v1.pt sh ...        first start from that checkpoint's weights
#                                                (a path relative to training/, or absolute)
#   STEPS=4000 sh ...                            length of the cosine cycle
#   RUN=cjk2 sh ...                              the run's name (default cjk1)
# Log: training/logs/$RUN.log; checkpoints: training/runs/$RUN/{last,best}.pt.
set -e
cd "$(dirname "$0")/.."
export OPENBLAS_NUM_THREADS=1 OMP_WAIT_POLICY=PASSIVE
RUN=${RUN:-cjk1}
mkdir -p logs "runs/$RUN"
INIT_ARG=
if [ -n "${INIT:-}" ] && [ ! -e "runs/$RUN/last.pt" ]; then INIT_ARG="--init $INIT"; fi
exec /usr/bin/python3 -m rec_cjk.train --run-dir "runs/$RUN" --steps "${STEPS:-4000}" --batch 32 \
    --lr "${LR:-2e-3}" --threads 4 --workers 2 --seed "${SEED:-11}" $INIT_ARG >> "logs/$RUN.log" 2>&1
