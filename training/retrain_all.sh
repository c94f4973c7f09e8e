#!/bin/sh
# Retrains the detector, then the recogniser and the direction classifier, with
# fixed seeds, and exports all three to models/ (about 3 h on a quiet machine).
#   sh training/retrain_all.sh          resume any stopped run
#   FRESH=1 sh training/retrain_all.sh  start every model over
set -e
cd "$(dirname "$0")/.."
PY=/usr/bin/python3
mkdir -p training/det/runs/main
if [ "${FRESH:-0}" = 1 ]; then DET_FRESH=--fresh; else DET_FRESH=; fi
$PY training/det/train.py $DET_FRESH >> training/det/runs/main/stdout.log 2>&1
$PY training/det/export.py
$PY training/det/validate.py
sh training/rec/retrain_all.sh
