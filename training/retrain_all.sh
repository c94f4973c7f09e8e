#!/bin/sh
# Retrains the shipped models the way each was trained, with its fixed seeds and settings, and
# exports each to models/ (refreshing the C++ model tests' references).
#   sh training/retrain_all.sh                  every model: det, then rec beside cls, then rec_cjk
#   sh training/retrain_all.sh rec cls          only the named ones (det rec cls rec_cjk), in order
#   FRESH=1 sh training/retrain_all.sh ...      start the named ones over (their runs are removed)
# A stopped run resumes from its last.pt when started again. Everything runs from training/ as
# `python3 -m <package>.<module>`; each trainer's log (training/logs/, det's also in its run
# folder) starts with the commit, the library versions and the settings.
#
# det (detector v13): detector v2 (checkpoints/det_v2.pt, one fresh 5000-step run of det.train's
#   defaults with the targets of then, before box_margin) fine-tuned 2500 steps on the grown-box
#   targets, then 1200 steps more from that run's best with the target regions moved in 1.2 px per
#   side instead of 0.8 (the first stage's boxes left 3.2-3.8 px around the ink and lost short
#   items). v3 was trained before any CJK font was installed here; with them installed the pages
#   carry CJK text too, so a rerun draws other pages. v4 and v5 are further fine-tunes: on pages
#   with CJK text, then with a fifth of the pages photographed; v6 with browser pages, v7 deeper,
#   v8 with the top and start edges of its targets 3 % of the line's height further in, v9 with
#   lines opened by a short token and with list markers and icons before labels, v10 with badges,
#   list bullets, menu bars, icons in table cells, numeric columns, terms and lone items, v11 with
#   code lines and option lists styled as editors and help texts show them and the ends of each
#   line weighed more, v12 with more option lists and the gaps within a line and between close
#   items of one row weighed more, v13 the average of v12 and three stages from it with the
#   background around each line weighed, faint and small lines spared (see train_det).
# rec (recogniser v31): v3 is one cosine cycle of 5000 steps of 32 lines; synthetic lines to step
#   2500, then 35 % of each batch cut by the engine from 400 synthetic pages (rec.harvest, needs the
#   built worker in build/bin): with the first det stage's boxes to step 3500, with the shipped
#   detector's after. v3.1 is a second cycle of 1500 steps of 48 lines from v3's best, v4 a third,
#   v5 a fourth on lines cut by detector v4, v6 a fifth with photographed pages' lines, v7 a sixth
#   with two more harvests cut by detector v5, v8 a seventh on lines cut by detector v5 only,
#   v9 an eighth with two more of them, v10 a ninth and a tenth, the tenth with a third of its
#   rendered lines from the document, option, change-log and code text, v11 an eleventh with two
#   harvests of document pages, v12 a twelfth and a thirteenth, the thirteenth with two more
#   harvests, v13 the average of v12 and three cycles from it, v14 the average of two cycles
#   from v13 that draw its near misses (rec.hard) twice as often and of a third from their
#   average, v15 the average of v14 and a cycle with jittered engine-cut lines, v16 the average of
#   v15 and two cycles on lines cut by detectors v8 and v9, v17 the average of v16 and a cycle with
#   lines cut by detectors v9 and v10 from pages with badges, bullets and menu bars, v18 the
#   average of v17 and a cycle with lines of code tokens and lines cut from styled code pages,
#   averaged with a second such cycle, v19 to v31 each the average of the one before (v30, v31: the
#   two before) and cycles from it on new harvests, the last rounds on lines cut by detector v12
#   (see train_rec).
# cls (direction classifier v1): 8000 steps beside the recogniser.
# rec_cjk (CJK recogniser v12): v1 is 4200 steps from the Latin v3 run's weights at step 2000. v1's first
#   500 steps ran in a 5000-step cycle and its first 1250 with other script shares (see the
#   training README); the rerun runs the 4200-step cycle throughout with today's shares.
#   v2 is a second cycle of 3000 steps from v1's best, v3 a third of 4500 from v2's, v4 a fourth
#   of 5000 from v3's and 1500 steps more with engine-cut CJK lines (needs the built worker and
#   the shipped detector: run det first), v5 a fifth of 5000 with a second CJK harvest, v6 v5
#   widened (--arch v3s4w) and trained 2500 + 3000 steps with a third, v7 two more cycles of 2400
#   steps of it with a fourth, v8 one more with help-text and manual lines, v9 v8 widened again
#   (--arch v3s4x2) and trained 2400 + 2000 steps with a fifth, v10 v9 with a wider stem
#   (--arch v3s4x2h) trained 2400 + 2000 steps with a sixth and katakana loanwords, then the
#   average of those two cycles' ends; v11 a third such cycle stopped at step 800, continued
#   1200 steps, then two cycles that draw v10's near misses, their average, and one more cycle;
#   v12 the average of v11 and a cycle on jittered lines cut by detector v8 (needs det).
#
# One BLAS thread per process: the LSTM's small products are fastest single-threaded, and
# OpenBLAS's own threads beside PyTorch's starve the machine (40x slower steps measured).
set -e
cd "$(dirname "$0")"
PY=/usr/bin/python3
export OPENBLAS_NUM_THREADS=1 OMP_WAIT_POLICY=PASSIVE
mkdir -p logs runs
fresh() { [ "${FRESH:-0}" = 1 ]; }
need() {
  [ -e "$1" ] || { echo "retrain_all.sh: $1 is missing: $2" >&2; exit 1; }
}

train_det() {
  if fresh; then rm -rf det/runs/v3 det/runs/v3c; fi
  $PY -m det.train --run det/runs/v3 --init checkpoints/det_v2.pt --steps 2500 --lr 1.5e-3 \
      --threads 3 --workers 2 >> logs/det3.log 2>&1
  $PY -m det.train --run det/runs/v3c --init det/runs/v3/best.pt --steps 1200 --lr 8e-4 \
      --threads 2 --workers 2 --extra-shrink 1.2 >> logs/det3c.log 2>&1
  # v4: v3 fine-tuned on pages that carry CJK text too, 2500 steps at 1.2 px, then 1200 at 1.0 px
  # (slightly looser boxes: more lines read exactly on our validation pages than at 1.2 or 0.9).
  if fresh; then rm -rf det/runs/v4 det/runs/v4b; fi
  $PY -m det.train --run det/runs/v4 --init det/runs/v3c/best.pt --steps 2500 --lr 8e-4 \
      --threads 4 --workers 3 --extra-shrink 1.2 >> logs/det4.log 2>&1
  $PY -m det.train --run det/runs/v4b --init det/runs/v4/best.pt --steps 1200 --lr 5e-4 \
      --threads 4 --workers 3 --extra-shrink 1.0 >> logs/det4b.log 2>&1
  # v5: v4 fine-tuned with a fifth of its pages photographed (det/synth.py photograph()): 1500 steps
  # at lr 5e-4, then 1500 more at 3e-4, each stage on pages of its own seed; each stage's last step.
  if fresh; then rm -rf det/runs/v5photo det/runs/v5photo2; fi
  $PY -m det.train --run det/runs/v5photo --init det/runs/v4b/best.pt --steps 1500 --lr 5e-4 \
      --seed 20261222 --threads 4 --workers 3 --extra-shrink 1.0 --photo-share 0.2 >> logs/det5.log 2>&1
  $PY -m det.train --run det/runs/v5photo2 --init det/runs/v5photo/last.pt --steps 1500 --lr 3e-4 \
      --seed 20261223 --threads 4 --workers 3 --extra-shrink 1.0 --photo-share 0.2 >> logs/det5b.log 2>&1
  # v6: v5 fine-tuned 1500 steps with two pages in five laid out and rendered by headless
  # Chromium (det.browser_pages; needs the package chromium), the rest as before.
  if fresh; then rm -rf det/runs/v6web runs/webpages-det1; fi
  [ -d runs/webpages-det1/gt ] || $PY -m det.browser_pages --out runs/webpages-det1 --pages 930 --seed 7676 --jobs 8
  $PY -m det.train --run det/runs/v6web --init det/runs/v5photo2/last.pt --steps 1500 --lr 3e-4 \
      --seed 20270101 --threads 6 --workers 4 --extra-shrink 1.0 --photo-share 0.2 \
      --browser-pages runs/webpages-det1 --browser-share 0.4 >> logs/det6.log 2>&1
  # v7: v6 with two more residual blocks at 1/16 and two at 1/32, each starting as the identity;
  # 2000 steps, then 1500 more with a second folder of browser pages and half the pages from the
  # browser; the second stage's best step.
  if fresh; then rm -rf det/runs/v7d55 det/runs/v7d55b runs/webpages-det2; fi
  [ -d runs/webpages-det2/gt ] || $PY -m det.browser_pages --out runs/webpages-det2 --pages 1000 --seed 7777 --jobs 4
  $PY -m det.train --run det/runs/v7d55 --init det/runs/v6web/last.pt --depths 2,5,5 --steps 2000 \
      --lr 3e-4 --seed 20270111 --threads 5 --workers 3 --extra-shrink 1.0 --photo-share 0.2 \
      --browser-pages runs/webpages-det1 --browser-share 0.4 >> logs/det7.log 2>&1
  $PY -m det.train --run det/runs/v7d55b --init det/runs/v7d55/last.pt --depths 2,5,5 --steps 1500 \
      --lr 2e-4 --seed 20270112 --threads 5 --workers 3 --extra-shrink 1.0 --photo-share 0.2 \
      --browser-pages runs/webpages-det1,runs/webpages-det2 --browser-share 0.5 >> logs/det7b.log 2>&1
  # v8: v7 1500 steps more on both browser folders, the top and start edges of the target regions
  # moved in by 3 % of the line's ink height and the end 0.3 px out (v7's boxes leave more room
  # above and before a line than below and after it, the more the larger the text); its last step.
  if fresh; then rm -rf det/runs/r1 runs/det-v8; fi
  $PY -m det.train --run det/runs/r1 --init det/runs/v7d55b/best.pt --depths 2,5,5 --steps 1500 \
      --lr 2e-4 --seed 20270113 --threads 8 --workers 4 --extra-shrink 1.0 --photo-share 0.2 \
      --browser-pages runs/webpages-det1,runs/webpages-det2 --browser-share 0.5 \
      --edge-out-rel=-0.03,0,0,-0.03 --edge-out=0,0.3,0,0 >> logs/det8.log 2>&1
  $PY -m det.validate --ckpt det/runs/r1/last.pt --synthetic 100
  # v9: v8 taught that a short token opening a line ("- ", "-- ", "# ", "$ ", "-d, ", "[ ... ]") is
  # part of it and that list markers and icons before a label are not: four stages of 1500 steps
  # with new browser folders (lines opened by such tokens; markers and pictograms of the icon
  # theme before labels, det.browser_pages --markers; mark1 was rendered before the icon theme
  # was drawn, so a rerun of it holds icons too) and a share of the drawn text runs opened by a
  # token (det.train --lead-tokens); the last stage's last step.
  if fresh; then rm -rf det/runs/l2 det/runs/l3 det/runs/l4b det/runs/m1 runs/webpages-lead1 \
      runs/webpages-lead2 runs/webpages-mark1 runs/webpages-icon1; fi
  W=runs/webpages-det1,runs/webpages-det2
  DET9="--depths 2,5,5 --steps 1500 --extra-shrink 1.0 --photo-share 0.2 --edge-out-rel=-0.03,0,0,-0.03 --edge-out=0,0.3,0,0"
  [ -d runs/webpages-lead1/gt ] || $PY -m det.browser_pages --out runs/webpages-lead1 --pages 1000 --seed 8181 --jobs 8 --lead-tokens 0.3
  [ -d runs/webpages-lead2/gt ] || $PY -m det.browser_pages --out runs/webpages-lead2 --pages 1000 --seed 8282 --jobs 8 --lead-tokens 0.3
  [ -d runs/webpages-mark1/gt ] || $PY -m det.browser_pages --out runs/webpages-mark1 --pages 1000 --seed 8585 --jobs 6 \
      --lead-tokens 0.3 --markers 0.3
  [ -d runs/webpages-icon1/gt ] || $PY -m det.browser_pages --out runs/webpages-icon1 --pages 1000 --seed 8686 --jobs 5 \
      --lead-tokens 0.3 --markers 0.4
  $PY -m det.train --run det/runs/l2 --init det/runs/r1/last.pt $DET9 --lr 2e-4 --seed 20270121 --threads 6 --workers 3 \
      --browser-pages $W,runs/webpages-lead1 --browser-share 0.5 --lead-tokens 0.3 >> logs/det9.log 2>&1
  $PY -m det.train --run det/runs/l3 --init det/runs/l2/last.pt $DET9 --lr 1.5e-4 --seed 20270122 --threads 6 --workers 3 \
      --browser-pages $W,runs/webpages-lead1,runs/webpages-lead2 --browser-share 0.5 --lead-tokens 0.3 >> logs/det9.log 2>&1
  $PY -m det.train --run det/runs/l4b --init det/runs/l3/last.pt $DET9 --lr 1.5e-4 --seed 20270125 --threads 4 --workers 3 \
      --browser-pages $W,runs/webpages-lead1,runs/webpages-lead2,runs/webpages-mark1,runs/webpages-icon1 --browser-share 0.6 \
      --lead-tokens 0.3 >> logs/det9.log 2>&1
  $PY -m det.train --run det/runs/m1 --init det/runs/l4b/last.pt $DET9 --lr 1.5e-4 --seed 20270126 --threads 4 --workers 3 \
      --browser-pages $W,runs/webpages-mark1,runs/webpages-icon1,runs/webpages-icon1 --browser-share 0.6 \
      --lead-tokens 0.15 >> logs/det9.log 2>&1
  # v10: v9 taught the further items of real screens (det.browser_pages --items: a label's badge
  # or tag, the browser's own list bullets, menu bars of close items, icons before table cells,
  # numeric columns, terms and their descriptions, lone code marks): two folders of them, three
  # stages, the last with a share of the drawn text runs replaced by lone items of one to three
  # glyphs and a floor on a region's length along its line; the third stage's last step.
  if fresh; then rm -rf det/runs/n1 det/runs/n5 det/runs/n9 runs/webpages-item1 runs/webpages-item2; fi
  [ -d runs/webpages-item1/gt ] || $PY -m det.browser_pages --out runs/webpages-item1 --pages 1000 --seed 8989 --jobs 10 \
      --lead-tokens 0.3 --markers 0.3 --items 0.5
  [ -d runs/webpages-item2/gt ] || $PY -m det.browser_pages --out runs/webpages-item2 --pages 1000 --seed 9393 --jobs 8 \
      --lead-tokens 0.3 --markers 0.3 --items 0.5
  I2=runs/webpages-item1,runs/webpages-item2
  $PY -m det.train --run det/runs/n1 --init det/runs/m1/last.pt $DET9 --lr 1.5e-4 --seed 20270131 --threads 5 --workers 3 \
      --browser-pages $W,runs/webpages-mark1,runs/webpages-icon1,runs/webpages-item1,runs/webpages-item1 --browser-share 0.6 \
      --lead-tokens 0.15 >> logs/det10.log 2>&1
  $PY -m det.train --run det/runs/n5 --init det/runs/n1/last.pt $DET9 --steps 3000 --lr 1.5e-4 --seed 20270135 --threads 6 \
      --workers 3 --browser-pages $W,runs/webpages-icon1,$I2,$I2 --browser-share 0.7 --lead-tokens 0.15 >> logs/det10.log 2>&1
  $PY -m det.train --run det/runs/n9 --init det/runs/n5/last.pt $DET9 --steps 2000 --lr 1.5e-4 --seed 20270139 --threads 5 \
      --workers 3 --browser-pages $W,runs/webpages-icon1,$I2,$I2 --browser-share 0.7 --lead-tokens 0.15 \
      --lone-items 0.1 --min-kernel-length 3.5 >> logs/det10.log 2>&1
  # v11: v10 taught code lines and option lists styled as editors and help texts show them
  # (det.browser_pages --code: bold keywords, italic comments, an option and its description on
  # one line): one folder of them, four stages, the second with the ends of each line weighed
  # 2.5 times in the loss, the third and fourth 1.5 times with a third of the pages photographed;
  # the fourth's last step.
  if fresh; then rm -rf det/runs/q1 det/runs/q2 det/runs/q4 det/runs/q7 runs/webpages-code1; fi
  [ -d runs/webpages-code1/gt ] || $PY -m det.browser_pages --out runs/webpages-code1 --pages 1000 --seed 9191 --jobs 8 \
      --lead-tokens 0.3 --markers 0.3 --items 0.5 --code 0.6
  C2=$W,runs/webpages-icon1,$I2,runs/webpages-code1,runs/webpages-code1
  DET11="--depths 2,5,5 --extra-shrink 1.0 --edge-out-rel=-0.03,0,0,-0.03 --edge-out=0,0.3,0,0 --lone-items 0.1 --min-kernel-length 3.5"
  $PY -m det.train --run det/runs/q1 --init det/runs/n9/last.pt $DET11 --photo-share 0.2 --steps 2000 --lr 1.2e-4 \
      --seed 20270143 --threads 5 --workers 3 --browser-pages $C2 --browser-share 0.7 --lead-tokens 0.15 >> logs/det11.log 2>&1
  $PY -m det.train --run det/runs/q2 --init det/runs/q1/last.pt $DET11 --photo-share 0.2 --steps 1500 --lr 1e-4 \
      --seed 20270144 --threads 4 --workers 3 --browser-pages $C2 --browser-share 0.7 --lead-tokens 0.3 \
      --end-weight 2.5 >> logs/det11.log 2>&1
  $PY -m det.train --run det/runs/q4 --init det/runs/q2/last.pt $DET11 --photo-share 0.3 --steps 1000 --lr 8e-5 \
      --seed 20270146 --threads 4 --workers 3 --browser-pages $C2 --browser-share 0.6 --lead-tokens 0.3 \
      --end-weight 1.5 >> logs/det11.log 2>&1
  $PY -m det.train --run det/runs/q7 --init det/runs/q4/last.pt $DET11 --photo-share 0.3 --steps 1200 --lr 6e-5 \
      --seed 20270149 --threads 4 --workers 3 --browser-pages $C2 --browser-share 0.7 --lead-tokens 0.3 \
      --end-weight 1.5 >> logs/det11.log 2>&1
  $PY -m det.validate --ckpt det/runs/q7/last.pt --synthetic 100
  # v12: v11 one stage more with one more folder of option lists and lines opened by a short
  # token, the word gaps of each line weighed 5 times and the background between two close lines
  # of one row 10 times; its last step.
  if fresh; then rm -rf det/runs/f5 runs/webpages-opt1; fi
  [ -d runs/webpages-opt1/gt ] || $PY -m det.browser_pages --out runs/webpages-opt1 --pages 1000 --seed 9494 --jobs 4 \
      --lead-tokens 0.5 --markers 0.3 --items 0.5 --code 0.8
  $PY -m det.train --run det/runs/f5 --init det/runs/q7/last.pt $DET11 --photo-share 0.3 --steps 2400 --lr 1e-4 \
      --seed 20270174 --threads 4 --workers 3 --browser-pages $C2,runs/webpages-opt1 --browser-share 0.7 \
      --lead-tokens 0.3 --end-weight 1.5 --gap-weight 5 --split-weight 10 >> logs/det12.log 2>&1
  $PY -m det.validate --ckpt det/runs/f5/last.pt --synthetic 100
  # v13: v12 and three 1200-step stages from it averaged weight by weight; each stage weighs the
  # background within 3 px of each line's region 6 times (r27 and r29 above and below it only,
  # with the regions' ends 0.4 px further out; r28 all round), except around the lines under
  # 2.5:1 contrast or under 14 px of ink, which keep v12's targets.
  if fresh; then rm -rf det/runs/r27 det/runs/r28 det/runs/r29; fi
  DET12="--init det/runs/f5/last.pt $DET11 --photo-share 0.3 --browser-pages $C2,runs/webpages-opt1 --browser-share 0.7
      --lead-tokens 0.3 --end-weight 1.5 --gap-weight 5 --split-weight 10 --threads 4 --workers 3 --steps 1200 --lr 6e-5
      --extra-shrink 0.6 --ring-weight 6 --ring-min-contrast 2.5 --faint-shrink 1.0 --ring-min-height 14"
  $PY -m det.train --run det/runs/r27 $DET12 --seed 20270205 --ring-width 3,0,3,0 --end-extend 0.4 >> logs/det13.log 2>&1
  $PY -m det.train --run det/runs/r28 $DET12 --seed 20270206 >> logs/det13.log 2>&1
  $PY -m det.train --run det/runs/r29 $DET12 --seed 20270207 --ring-width 3,0,3,0 --end-extend 0.4 >> logs/det13.log 2>&1
  $PY -m common.average --out det/runs/v13.pt det/runs/f5/last.pt det/runs/r27/last.pt det/runs/r28/last.pt \
      det/runs/r29/last.pt
  $PY -m det.export --ckpt det/runs/v13.pt
  $PY -m det.validate --ckpt det/runs/v13.pt --synthetic 100
}

# harvest OUT DET_MODEL_DIR [rec.harvest options]: the engine-cut lines of 400 pages (seed 7777
# unless the options say otherwise), once.
harvest() {
  out=$1 det=$2
  shift 2
  [ -f "$out/labels.tsv" ] || $PY -m rec.harvest --out "$out" --pages 400 --jobs 3 "$@" -- \
      --det_model_dir="$det" --rec_model_dir=../models/rec --cls_model_dir=../models/cls
}

# three_cycles START WEIGHTS HARVESTS RUN1 SEED1 RUN2 SEED2 RUN3 SEED3: a round of three long
# recogniser cycles from START with train_rec's $H24, each logged to logs/RUN.log: the first
# leaves half of the down-scaled rendered lines small, the second is plain, the third (at 5
# threads) ends a fifth of the rendered lines' boxes flush with the ink.
three_cycles() {
  start=$1 weights=$2 harvests=$3
  $PY -m rec.train --init "$start" --run-dir "runs/$4" --seed "$5" $H24 --font-weights "$weights" \
      --keep-small 0.5 --harvest "$harvests" >> "logs/$4.log" 2>&1
  $PY -m rec.train --init "$start" --run-dir "runs/$6" --seed "$7" $H24 --font-weights "$weights" \
      --harvest "$harvests" >> "logs/$6.log" 2>&1
  $PY -m rec.train --init "$start" --run-dir "runs/$8" --seed "$9" $H24 --font-weights "$weights" \
      --threads 5 --tight-ends 0.2 --harvest "$harvests" >> "logs/$8.log" 2>&1
}

# round_harvests X DET WEIGHTS SEED1 .. SEED5: a round's five harvests with train_rec's $WEB11, cut
# by DET from 400 browser pages each: runs/harvest-X1web (families unweighted), -X1photo, -X2web,
# -X1shrunk and -X2photo (photographed, plain, shrunk and left small, photographed), the last four
# in families weighted by WEIGHTS (rec.fontcheck --clean), the seeds in that order.
round_harvests() {
  x=$1 det=$2 fw="--font-weights $3"
  harvest "runs/harvest-${x}1web" "$det" --seed "$4" $WEB11
  harvest "runs/harvest-${x}1photo" "$det" --seed "$5" --photo $WEB11 $fw
  harvest "runs/harvest-${x}2web" "$det" --seed "$6" $WEB11 $fw
  harvest "runs/harvest-${x}1shrunk" "$det" --seed "$7" --shrunk $WEB11 $fw
  harvest "runs/harvest-${x}2photo" "$det" --seed "$8" --photo $WEB11 $fw
}

# round_folders X: round_harvests X's five folders, comma-separated, as three_cycles takes them.
round_folders() {
  echo "runs/harvest-${1}1web,runs/harvest-${1}1photo,runs/harvest-${1}2web,runs/harvest-${1}1shrunk,runs/harvest-${1}2photo"
}

# fresh_round X RUN1 RUN2 RUN3: on a fresh start, removes round X's harvests and its three runs.
fresh_round() {
  if fresh; then rm -rf runs/harvest-"$1"{1web,1photo,2web,1shrunk,2photo} "runs/$2" "runs/$3" "runs/$4"; fi
}

# det_boxes OUT CKPT: the detector stage CKPT exported to OUT for a harvest to cut with, once.
det_boxes() {
  need "$2" "the lines are cut with the boxes of $2: run det first"
  [ -f "$1/inference.pdmodel" ] || $PY -m det.export --ckpt "$2" --out "$1" --test-data "$1/reference.txt"
}

# near_misses OUT CKPT HARVESTS [--cjk]: the harvested lines CKPT reads almost right (rec.hard).
near_misses() {
  out=$1 ckpt=$2 harvests=$3
  shift 3
  [ -f "$out/labels.tsv" ] || $PY -m rec.hard --ckpt "$ckpt" --harvest "$harvests" --out "$out" --jobs 6 "$@"
}

train_rec() {
  if fresh; then rm -rf runs/rec3 runs/rec3b runs/det-v3a runs/harvest-d3 runs/harvest-d3c runs/det-v3c; fi
  $PY -m common.charset
  REC_ARGS="--run-dir runs/rec3 --steps 5000 --batch 32 --lr 2e-3 --threads 6 --workers 4 --val 1000 --seed 3"
  # Each --stop-at saves last.pt there; the schedule stays the 5000-step one, and the next start
  # resumes the same cycle. The weights at step 2000 start the CJK recogniser.
  $PY -m rec.train $REC_ARGS --keep 2000 --stop-at 2500 >> logs/rec3.log 2>&1
  if [ ! -f runs/harvest-d3/labels.tsv ]; then
    need det/runs/v3/best.pt "the first harvest cuts with the first det stage's boxes: run det first"
    $PY -m det.export --ckpt det/runs/v3/best.pt --out runs/det-v3a --test-data runs/det-v3a/reference.txt
    harvest runs/harvest-d3 runs/det-v3a
  fi
  $PY -m rec.train $REC_ARGS --harvest runs/harvest-d3 --harvest-share 0.35 --stop-at 3500 >> logs/rec3.log 2>&1
  if [ ! -f runs/harvest-d3c/labels.tsv ]; then
    need det/runs/v3c/best.pt "the second harvest cuts with detector v3's boxes: run det first"
    $PY -m det.export --ckpt det/runs/v3c/best.pt --out runs/det-v3c --test-data runs/det-v3c/reference.txt
    harvest runs/harvest-d3c runs/det-v3c
  fi
  $PY -m rec.train $REC_ARGS --harvest runs/harvest-d3c --harvest-share 0.35 >> logs/rec3.log 2>&1
  $PY -m rec.train --init runs/rec3/best.pt --run-dir runs/rec3b --steps 1500 --batch 48 --lr 1e-3 \
      --seed 4 --threads 6 --workers 4 --val 1000 --eval-every 250 --harvest runs/harvest-d3c \
      --harvest-share 0.35 >> logs/rec3b.log 2>&1
  # v4: a third cycle from v3.1 on the same engine-cut lines; its first 2500 steps ran in a
  # 4500-step cycle at 6 threads, the rest (for time) in a 3800-step one at 8.
  if fresh; then rm -rf runs/rec4; fi
  REC4_ARGS="--init runs/rec3b/best.pt --run-dir runs/rec4 --lr 1e-3 --harvest runs/harvest-d3c \
      --harvest-share 0.35 --val 1000 --eval-every 500"
  $PY -m rec.train $REC4_ARGS --steps 4500 --threads 6 --workers 4 --stop-at 2500 >> logs/rec4.log 2>&1
  $PY -m rec.train $REC4_ARGS --steps 3800 --threads 8 --workers 5 >> logs/rec4.log 2>&1
  # v5: a fourth cycle from v4 on lines cut by detector v4 (a third harvest, pages of the same seed).
  if fresh; then rm -rf runs/rec5 runs/harvest-d4 runs/det-v4b; fi
  if [ ! -f runs/harvest-d4/labels.tsv ]; then
    need det/runs/v4b/best.pt "the third harvest cuts with detector v4's boxes: run det first"
    $PY -m det.export --ckpt det/runs/v4b/best.pt --out runs/det-v4b --test-data runs/det-v4b/reference.txt
    harvest runs/harvest-d4 runs/det-v4b
  fi
  $PY -m rec.train --init runs/rec4/best.pt --run-dir runs/rec5 --steps 4500 --lr 1e-3 --seed 5 \
      --threads 8 --workers 5 --harvest runs/harvest-d4 --harvest-share 0.35 --val 1000 \
      --eval-every 500 >> logs/rec5.log 2>&1
  # The cycle's last step (4500) read our validation pages better than its best on the trainer's
  # validation lines (step 4000): 0.654 against 0.651 of the lines exact.
  $PY -m rec.validate --ckpt runs/rec5/last.pt
  # v6: a fifth cycle from v5, with two more harvests cut by detector v4 (the pages of a second
  # seed, and 300 photographed pages), 40 % of each batch from the three.
  if fresh; then rm -rf runs/rec6 runs/harvest-d4s8 runs/harvest-d4photo; fi
  if [ ! -f runs/harvest-d4s8/labels.tsv ] || [ ! -f runs/harvest-d4photo/labels.tsv ]; then
    need runs/det-v4b/inference.pdmodel "the fourth and fifth harvests cut with detector v4's boxes"
    harvest runs/harvest-d4s8 runs/det-v4b --seed 8888
    harvest runs/harvest-d4photo runs/det-v4b --seed 9999 --pages 300 --photo
  fi
  $PY -m rec.train --init runs/rec5/last.pt --run-dir runs/rec6 --steps 4500 --lr 1e-3 --seed 6 \
      --threads 8 --workers 5 --harvest runs/harvest-d4,runs/harvest-d4s8,runs/harvest-d4photo \
      --harvest-share 0.4 --val 1000 --eval-every 500 >> logs/rec6.log 2>&1
  $PY -m rec.validate --ckpt runs/rec6/last.pt
  # v7: a sixth cycle from v6 with two more harvests cut by detector v5 (the shipped one): the
  # pages of a third seed and 300 photographed pages of another, 40 % of each batch from all five.
  # Its first 500 steps ran in a 4000-step cycle, the rest in the 4800-step one.
  if fresh; then rm -rf runs/rec7 runs/harvest-d5s3 runs/harvest-d5photo; fi
  harvest runs/harvest-d5s3 ../models/det --seed 3333
  harvest runs/harvest-d5photo ../models/det --seed 2222 --pages 300 --photo
  REC7_ARGS="--init runs/rec6/last.pt --run-dir runs/rec7 --lr 1e-3 --seed 7 --threads 8 --workers 5 \
      --harvest runs/harvest-d4,runs/harvest-d4s8,runs/harvest-d4photo,runs/harvest-d5s3,runs/harvest-d5photo \
      --harvest-share 0.4 --val 1000 --eval-every 500"
  $PY -m rec.train $REC7_ARGS --steps 4000 --stop-at 500 >> logs/rec7.log 2>&1
  $PY -m rec.train $REC7_ARGS --steps 4800 --keep 3000 3500 4000 4500 >> logs/rec7.log 2>&1
  $PY -m rec.validate --ckpt runs/rec7/last.pt
  # v8: a seventh cycle from v7. Its first 500 steps ran in a 4800-step cycle with a sixth harvest
  # (seed 4444); its machine was replaced there, and from those weights a 3200-step cycle at a lower
  # peak rate ran with the four harvests that detector v5 cut (a seventh of seed 7777 among them).
  if fresh; then rm -rf runs/rec8a runs/rec8 runs/harvest-d5s4 runs/harvest-d5s7; fi
  harvest runs/harvest-d5s4 ../models/det --seed 4444
  harvest runs/harvest-d5s7 ../models/det --seed 7777
  $PY -m rec.train --init runs/rec7/last.pt --run-dir runs/rec8a --steps 4800 --stop-at 500 --lr 1e-3 \
      --seed 8 --threads 8 --workers 5 --harvest-share 0.4 --val 1000 --eval-every 500 \
      --harvest runs/harvest-d4,runs/harvest-d4s8,runs/harvest-d4photo,runs/harvest-d5s3,runs/harvest-d5photo,runs/harvest-d5s4 \
      >> logs/rec8.log 2>&1
  $PY -m rec.train --init runs/rec8a/last.pt --run-dir runs/rec8 --steps 3200 --keep 2000 2400 2800 \
      --lr 7e-4 --seed 18 --threads 8 --workers 5 --harvest-share 0.4 --val 1000 --eval-every 400 \
      --harvest runs/harvest-d5s3,runs/harvest-d5s4,runs/harvest-d5s7,runs/harvest-d5photo \
      >> logs/rec8.log 2>&1
  $PY -m rec.validate --ckpt runs/rec8/last.pt
  # v9: an eighth cycle from v8 with two more harvests cut by detector v5 (a fifth seed's pages and
  # 300 photographed pages of another), 40 % of each batch from the six.
  if fresh; then rm -rf runs/rec9 runs/harvest-d5s5 runs/harvest-d5photo2; fi
  harvest runs/harvest-d5s5 ../models/det --seed 5555
  harvest runs/harvest-d5photo2 ../models/det --seed 2323 --pages 300 --photo
  $PY -m rec.train --init runs/rec8/last.pt --run-dir runs/rec9 --steps 2400 --keep 1600 2000 2400 \
      --lr 5e-4 --seed 19 --threads 8 --workers 5 --harvest-share 0.4 --val 1000 --eval-every 400 \
      --harvest runs/harvest-d5s3,runs/harvest-d5s4,runs/harvest-d5s7,runs/harvest-d5s5,runs/harvest-d5photo,runs/harvest-d5photo2 \
      >> logs/rec9.log 2>&1
  $PY -m rec.validate --ckpt runs/rec9/last.pt
  # v10: a ninth cycle from v9 on the same six harvests, then a tenth from its end with 30 % of
  # the rendered lines' text from common.screen_text (running text, options, change logs, code).
  if fresh; then rm -rf runs/rec10 runs/rec11; fi
  D5_HARVEST="runs/harvest-d5s3,runs/harvest-d5s4,runs/harvest-d5s7,runs/harvest-d5s5,runs/harvest-d5photo,runs/harvest-d5photo2"
  $PY -m rec.train --init runs/rec9/last.pt --run-dir runs/rec10 --steps 2400 --keep 1600 2000 2400 \
      --lr 5e-4 --seed 20 --threads 8 --workers 5 --harvest-share 0.4 --val 1000 --eval-every 400 \
      --harvest $D5_HARVEST >> logs/rec10.log 2>&1
  $PY -m rec.train --init runs/rec10/last.pt --run-dir runs/rec11 --steps 2400 --keep 1600 2000 2400 \
      --lr 5e-4 --seed 21 --threads 8 --workers 5 --harvest-share 0.4 --val 1000 --eval-every 400 \
      --screen-text 0.3 --harvest $D5_HARVEST >> logs/rec11.log 2>&1
  $PY -m rec.validate --ckpt runs/rec11/last.pt
  # v11: an eleventh cycle of 1600 steps with two harvests of document pages (400 of seed 8181,
  # 300 photographed of seed 8282) beside the six.
  if fresh; then rm -rf runs/rec12 runs/harvest-d5doc runs/harvest-d5doc2; fi
  harvest runs/harvest-d5doc ../models/det --seed 8181 --screen-text
  harvest runs/harvest-d5doc2 ../models/det --seed 8282 --pages 300 --photo --screen-text
  $PY -m rec.train --init runs/rec11/last.pt --run-dir runs/rec12 --steps 1600 --keep 1200 1600 \
      --lr 4e-4 --seed 22 --threads 8 --workers 5 --harvest-share 0.4 --val 1000 --eval-every 400 \
      --screen-text 0.3 --harvest $D5_HARVEST,runs/harvest-d5doc,runs/harvest-d5doc2 >> logs/rec12.log 2>&1
  $PY -m rec.validate --ckpt runs/rec12/last.pt
  # v12: a twelfth cycle of 2400 steps on the same harvests, then a thirteenth with two more
  # harvests (400 pages of seed 8888, 400 document pages of seed 8383).
  if fresh; then rm -rf runs/rec13 runs/rec14 runs/harvest-d5s8 runs/harvest-d5doc3; fi
  $PY -m rec.train --init runs/rec12/last.pt --run-dir runs/rec13 --steps 2400 --keep 1600 2000 2400 \
      --lr 4e-4 --seed 23 --threads 8 --workers 5 --harvest-share 0.4 --val 1000 --eval-every 400 \
      --screen-text 0.3 --harvest $D5_HARVEST,runs/harvest-d5doc,runs/harvest-d5doc2 >> logs/rec13.log 2>&1
  harvest runs/harvest-d5s8 ../models/det --seed 8888
  harvest runs/harvest-d5doc3 ../models/det --seed 8383 --screen-text
  $PY -m rec.train --init runs/rec13/last.pt --run-dir runs/rec14 --steps 2400 --keep 1600 2000 2400 \
      --lr 4e-4 --seed 26 --threads 8 --workers 5 --harvest-share 0.4 --val 1000 --eval-every 400 \
      --screen-text 0.3 --harvest $D5_HARVEST,runs/harvest-d5doc,runs/harvest-d5doc2,runs/harvest-d5s8,runs/harvest-d5doc3 \
      >> logs/rec14.log 2>&1
  $PY -m rec.validate --ckpt runs/rec14/last.pt
  # v13: the average of v12 and three cycles from it: one with tight-ended lines and a harvest of
  # thin-ended runs (two more harvests beside it), two from the average of v12 and that one.
  if fresh; then rm -rf runs/rec15t runs/rec16 runs/rec16b runs/harvest-d5s9 runs/harvest-d5doc4 runs/harvest-d5thin; fi
  harvest runs/harvest-d5s9 ../models/det --seed 9191
  harvest runs/harvest-d5doc4 ../models/det --seed 8484 --screen-text
  harvest runs/harvest-d5thin ../models/det --seed 9292 --thin-ends 0.4
  H13="$D5_HARVEST,runs/harvest-d5doc,runs/harvest-d5doc2,runs/harvest-d5s8,runs/harvest-d5doc3,runs/harvest-d5s9,runs/harvest-d5doc4,runs/harvest-d5thin"
  $PY -m rec.train --init runs/rec14/last.pt --run-dir runs/rec15t --steps 2000 --keep 1200 1600 2000 \
      --lr 4e-4 --seed 29 --threads 8 --workers 4 --harvest-share 0.4 --val 1000 --eval-every 400 \
      --screen-text 0.3 --tight-ends 0.15 --harvest $H13 >> logs/rec15t.log 2>&1
  $PY -m common.average --out runs/rec15avg.pt runs/rec14/last.pt runs/rec15t/last.pt
  $PY -m rec.train --init runs/rec15avg.pt --run-dir runs/rec16 --steps 2000 --keep 1200 1600 2000 \
      --lr 3e-4 --seed 31 --threads 7 --workers 4 --harvest-share 0.4 --val 1000 --eval-every 400 \
      --screen-text 0.3 --harvest $H13 >> logs/rec16.log 2>&1
  $PY -m rec.train --init runs/rec15avg.pt --run-dir runs/rec16b --steps 1600 --keep 1200 1600 \
      --lr 3e-4 --seed 32 --threads 6 --workers 4 --harvest-share 0.4 --val 1000 --eval-every 400 \
      --screen-text 0.3 --harvest $H13 >> logs/rec16b.log 2>&1
  $PY -m common.average --out runs/rec13.pt runs/rec14/last.pt runs/rec15t/last.pt runs/rec16/last.pt runs/rec16b/last.pt
  $PY -m rec.export --ckpt runs/rec13.pt --fixtures
  $PY -m rec.validate --ckpt runs/rec13.pt
  $PY -m rec.validate --ckpt runs/rec13.pt --screen-text
  # v14: two cycles from v13 at low peak rates that draw its near misses twice as often, the second
  # with the first's near misses in the other harvests too, the average of their ends, a third
  # cycle from that average, and the average of its start and end.
  if fresh; then rm -rf runs/hard-v13 runs/rec18h runs/hard-18h runs/rec19h runs/rec20h; fi
  near_misses runs/hard-v13 runs/rec13.pt \
      runs/harvest-d5s3,runs/harvest-d5s4,runs/harvest-d5photo,runs/harvest-d5doc,runs/harvest-d5doc2,runs/harvest-d5s8,runs/harvest-d5thin
  $PY -m rec.train --init runs/rec13.pt --run-dir runs/rec18h --steps 1200 --keep 800 1200 \
      --lr 1.5e-4 --seed 36 --threads 7 --workers 4 --harvest-share 0.4 --val 1000 --eval-every 400 \
      --screen-text 0.3 --harvest $H13,runs/hard-v13,runs/hard-v13 >> logs/rec18h.log 2>&1
  near_misses runs/hard-18h runs/rec18h/last.pt \
      runs/harvest-d5s7,runs/harvest-d5s5,runs/harvest-d5photo2,runs/harvest-d5doc3,runs/harvest-d5s9,runs/harvest-d5doc4
  $PY -m rec.train --init runs/rec18h/last.pt --run-dir runs/rec19h --steps 1200 --keep 800 1200 \
      --lr 1.2e-4 --seed 37 --threads 7 --workers 4 --harvest-share 0.4 --val 1000 --eval-every 400 \
      --screen-text 0.3 --harvest $H13,runs/hard-v13,runs/hard-v13,runs/hard-18h,runs/hard-18h >> logs/rec19h.log 2>&1
  $PY -m common.average --out runs/rec14a.pt runs/rec18h/last.pt runs/rec19h/last.pt
  $PY -m rec.train --init runs/rec14a.pt --run-dir runs/rec20h --steps 1200 --keep 800 1200 \
      --lr 1e-4 --seed 38 --threads 6 --workers 4 --harvest-share 0.4 --val 1000 --eval-every 400 \
      --screen-text 0.3 --harvest $H13,runs/hard-v13,runs/hard-v13,runs/hard-18h,runs/hard-18h >> logs/rec20h.log 2>&1
  $PY -m common.average --out runs/rec14.pt runs/rec14a.pt runs/rec20h/last.pt
  # v15: v14 averaged with a 1200-step cycle from it that also draws v14's near misses in the
  # thirteen harvests, lines cut by detector v5 from 800 browser pages, and lines cut twice (the
  # second time through a jittered box, rec.harvest --jitter) by detector v7 from drawn and from
  # browser pages, these twice.
  if fresh; then rm -rf runs/hard-v14 runs/harvest-web1 runs/harvest-j1 runs/harvest-j1web runs/rec24j; fi
  near_misses runs/hard-v14 runs/rec14.pt $H13
  if [ ! -f runs/harvest-web1/labels.tsv ]; then
    need det/runs/v5photo2/last.pt "the browser lines are cut with detector v5's boxes: run det first"
    $PY -m det.export --ckpt det/runs/v5photo2/last.pt --out runs/det-v5 --test-data runs/det-v5/reference.txt
    harvest runs/harvest-web1 runs/det-v5 --browser --pages 800 --seed 7373
  fi
  need det/runs/v7d55b/best.pt "the jittered lines are cut with detector v7's boxes: run det first"
  [ -f runs/det-v7/inference.pdmodel ] || \
      $PY -m det.export --ckpt det/runs/v7d55b/best.pt --out runs/det-v7 --test-data runs/det-v7/reference.txt
  harvest runs/harvest-j1 runs/det-v7 --seed 9595 --jitter
  harvest runs/harvest-j1web runs/det-v7 --seed 9494 --browser --jitter --draw-jobs 3
  $PY -m rec.train --init runs/rec14.pt --run-dir runs/rec24j --steps 1200 --keep 800 1200 \
      --lr 1.5e-4 --seed 42 --threads 7 --workers 4 --harvest-share 0.4 --val 1000 --eval-every 400 \
      --screen-text 0.3 --harvest $H13,runs/hard-v14,runs/harvest-web1,runs/harvest-j1,runs/harvest-j1,runs/harvest-j1web,runs/harvest-j1web >> logs/rec24j.log 2>&1
  $PY -m common.average --out runs/rec15.pt runs/rec14.pt runs/rec24j/last.pt
  # v16: v15 averaged with two cycles on lines cut twice (jittered) by detector v8 and by the first
  # stages of v9, the latter from pages whose lines open with a short token and, in the second
  # cycle, pages with list markers and icons before their labels (rec.harvest --lead-tokens,
  # --markers): a 1600-step cycle from v15, the average of v15 and its end, a 1200-step cycle
  # from that average, the average of v15 and its end.
  if fresh; then rm -rf runs/harvest-r1j runs/harvest-r1web runs/harvest-r1doc runs/harvest-r1photo \
      runs/harvest-r1doc2 runs/harvest-l2doc runs/harvest-l2web runs/harvest-l3icons runs/rec29 runs/rec30 \
      runs/det-v8 runs/det-v9a runs/det-v9b; fi
  det_boxes runs/det-v8 det/runs/r1/last.pt
  det_boxes runs/det-v9a det/runs/l2/last.pt    # detector v9's first and second stages
  det_boxes runs/det-v9b det/runs/l3/last.pt
  harvest runs/harvest-r1j runs/det-v8 --seed 5656 --jitter
  harvest runs/harvest-r1web runs/det-v8 --seed 5757 --browser --jitter --draw-jobs 3
  harvest runs/harvest-r1photo runs/det-v8 --seed 5858 --pages 300 --photo --jitter
  harvest runs/harvest-r1doc runs/det-v8 --seed 5959 --screen-text --jitter
  harvest runs/harvest-r1doc2 runs/det-v8 --seed 7070 --screen-text --jitter
  harvest runs/harvest-l2doc runs/det-v9a --seed 6565 --screen-text --lead-tokens 0.3 --jitter
  harvest runs/harvest-l2web runs/det-v9a --seed 6666 --browser --lead-tokens 0.3 --jitter --draw-jobs 3
  harvest runs/harvest-l3icons runs/det-v9b --seed 6767 --browser --lead-tokens 0.3 --markers 0.4 --jitter --draw-jobs 3
  R1=runs/harvest-r1j,runs/harvest-r1web,runs/harvest-r1doc,runs/harvest-r1photo
  $PY -m rec.train --init runs/rec15.pt --run-dir runs/rec29 --steps 1600 --keep 800 1200 1600 \
      --lr 1.5e-4 --seed 47 --threads 7 --workers 4 --harvest-share 0.4 --val 1000 --eval-every 400 --screen-text 0.3 \
      --harvest $R1,runs/harvest-r1doc2,runs/harvest-l2doc,runs/harvest-l2doc,runs/harvest-l2web,runs/harvest-l2web >> logs/rec29.log 2>&1
  $PY -m common.average --out runs/rec29avg.pt runs/rec15.pt runs/rec29/last.pt
  $PY -m rec.train --init runs/rec29avg.pt --run-dir runs/rec30 --steps 1200 --keep 800 1200 \
      --lr 1.2e-4 --seed 48 --threads 6 --workers 4 --harvest-share 0.4 --val 1000 --eval-every 400 --screen-text 0.3 \
      --harvest $R1,runs/harvest-l2doc,runs/harvest-l2web,runs/harvest-l3icons,runs/harvest-l3icons >> logs/rec30.log 2>&1
  $PY -m common.average --out runs/rec16.pt runs/rec15.pt runs/rec30/last.pt
  # v17: v16 averaged with one 1200-step cycle from it that also draws lines cut twice (jittered)
  # by detector v9 and by v10 from pages with badges, list bullets, menu bars, icons in table
  # cells, numeric columns and terms (rec.harvest --items).
  if fresh; then rm -rf runs/harvest-v9items runs/harvest-n9items runs/rec33 runs/det-v9 runs/det-v10; fi
  det_boxes runs/det-v9 det/runs/m1/last.pt
  det_boxes runs/det-v10 det/runs/n9/last.pt
  ITEMS="--browser --lead-tokens 0.3 --markers 0.3 --items 0.5 --jitter --draw-jobs 4"
  harvest runs/harvest-v9items runs/det-v9 --seed 6969 $ITEMS
  harvest runs/harvest-n9items runs/det-v10 --seed 9797 $ITEMS
  $PY -m rec.train --init runs/rec16.pt --run-dir runs/rec33 --steps 1200 --keep 800 1200 \
      --lr 1.2e-4 --seed 50 --threads 7 --workers 4 --harvest-share 0.4 --val 1000 --eval-every 400 --screen-text 0.3 \
      --harvest $R1,runs/harvest-l2doc,runs/harvest-l2web,runs/harvest-l3icons,runs/harvest-v9items,runs/harvest-n9items >> logs/rec33.log 2>&1
  $PY -m common.average --out runs/rec17.pt runs/rec16.pt runs/rec33/last.pt
  # v18: v17 averaged with a cycle that also renders lines of code tokens among words (--codes:
  # hashes, versions, character sets, part numbers) and draws lines cut twice by detector v10
  # from styled code pages (det.browser_pages --code); that average averaged with a second
  # such cycle that also draws lines cut by detector v11's second stage.
  if fresh; then rm -rf runs/harvest-n9code runs/harvest-q2code runs/rec36 runs/rec37 runs/det-q2; fi
  det_boxes runs/det-q2 det/runs/q2/last.pt
  CODE="--browser --lead-tokens 0.3 --markers 0.3 --items 0.5 --code 0.6 --jitter --draw-jobs 4"
  harvest runs/harvest-n9code runs/det-v10 --seed 9898 $CODE
  harvest runs/harvest-q2code runs/det-q2 --seed 9090 $CODE
  H18=$R1,runs/harvest-l2doc,runs/harvest-l2web,runs/harvest-l3icons,runs/harvest-n9items,runs/harvest-n9code,runs/harvest-n9code
  $PY -m rec.train --init runs/rec17.pt --run-dir runs/rec36 --steps 1200 --keep 800 1200 \
      --lr 1.2e-4 --seed 53 --threads 7 --workers 4 --harvest-share 0.4 --val 1000 --eval-every 400 --screen-text 0.3 \
      --codes 0.12 --harvest $H18 >> logs/rec36.log 2>&1
  $PY -m common.average --out runs/rec36avg.pt runs/rec17.pt runs/rec36/last.pt
  $PY -m rec.train --init runs/rec36avg.pt --run-dir runs/rec37 --steps 1200 --keep 800 1200 \
      --lr 1e-4 --seed 54 --threads 7 --workers 4 --harvest-share 0.4 --val 1000 --eval-every 400 --screen-text 0.3 \
      --codes 0.12 --harvest ${H18%,runs/harvest-n9code},runs/harvest-q2code,runs/harvest-q2code >> logs/rec37.log 2>&1
  $PY -m common.average --out runs/rec18.pt runs/rec36avg.pt runs/rec37/last.pt
  $PY -m rec.export --ckpt runs/rec18.pt --fixtures
  # v19: v18 averaged with three cycles that also draw lines cut by detector v11 from browser
  # pages and from browser pages photographed: two from v18, one from the average of the three.
  if fresh; then rm -rf runs/harvest-v11web runs/harvest-v11photo runs/rec39 runs/rec40 runs/rec42 runs/det-v11; fi
  det_boxes runs/det-v11 det/runs/q7/last.pt
  WEB11="--browser --markers 0.3 --items 0.5 --code 0.3 --lead-tokens 0.3 --jitter --draw-jobs 4"
  harvest runs/harvest-v11web runs/det-v11 --seed 6868 $WEB11
  harvest runs/harvest-v11photo runs/det-v11 --seed 6464 --photo $WEB11
  H19="--harvest-share 0.4 --val 1000 --eval-every 400 --screen-text 0.3 --codes 0.12 --threads 7 --workers 4 \
      --harvest ${H18%,runs/harvest-n9code},runs/harvest-q2code,runs/harvest-v11web,runs/harvest-v11photo"
  $PY -m rec.train --init runs/rec18.pt --run-dir runs/rec39 --steps 1200 --keep 800 1200 --lr 1.2e-4 --seed 55 \
      $H19 >> logs/rec39.log 2>&1
  $PY -m rec.train --init runs/rec18.pt --run-dir runs/rec40 --steps 1600 --keep 800 1200 1600 --lr 3e-4 --seed 56 \
      $H19 >> logs/rec40.log 2>&1
  $PY -m common.average --out runs/rec3940avg.pt runs/rec18.pt runs/rec39/last.pt runs/rec40/last.pt
  $PY -m rec.train --init runs/rec3940avg.pt --run-dir runs/rec42 --steps 1200 --keep 800 1200 --lr 1.5e-4 --seed 57 \
      $H19 >> logs/rec42.log 2>&1
  $PY -m common.average --out runs/rec19.pt runs/rec18.pt runs/rec39/last.pt runs/rec40/last.pt runs/rec42/last.pt
  # v20: v19 averaged with two cycles from it that draw the font families v19 misreads most
  # more often (rec.fontcheck on training's kind of lines; see the training guide).
  if fresh; then rm -rf runs/rec45 runs/rec46; fi
  $PY -m rec.fontcheck --ckpt runs/rec19.pt --jobs 12 --out runs/fontcheck-v19.json
  H20="$H19 --font-weights runs/fontcheck-v19.json"
  $PY -m rec.train --init runs/rec19.pt --run-dir runs/rec45 --steps 1200 --keep 800 1200 --lr 2e-4 --seed 58 \
      $H20 >> logs/rec45.log 2>&1
  $PY -m rec.train --init runs/rec19.pt --run-dir runs/rec46 --steps 1600 --keep 800 1200 1600 --lr 3e-4 --seed 59 \
      $H20 >> logs/rec46.log 2>&1
  $PY -m common.average --out runs/rec4546avg.pt runs/rec19.pt runs/rec45/last.pt runs/rec46/last.pt
  # ... averaged once more with a long cycle from it whose families are weighted by v19's clean
  # reading, which also draws lines cut from pages in font-weighted families.
  if fresh; then rm -rf runs/harvest-f1web runs/harvest-f1photo runs/rec53; fi
  $PY -m rec.fontcheck --ckpt runs/rec19.pt --clean --lines 300 --jobs 4 --out runs/fontcheck-v19clean.json
  harvest runs/harvest-f1web runs/det-v11 --seed 4141 $WEB11 --font-weights runs/fontcheck-v19.json
  harvest runs/harvest-f1photo runs/det-v11 --seed 4343 --photo $WEB11 --font-weights runs/fontcheck-v19.json
  HF1="${H18%,runs/harvest-n9code},runs/harvest-q2code,runs/harvest-v11web,runs/harvest-v11photo,runs/harvest-f1web,runs/harvest-f1photo"
  $PY -m rec.train --init runs/rec4546avg.pt --run-dir runs/rec53 --steps 4000 --keep 1000 2000 3000 4000 \
      --lr 5e-4 --seed 66 --harvest-share 0.4 --val 1000 --eval-every 500 --screen-text 0.3 --codes 0.12 \
      --threads 8 --workers 4 --font-weights runs/fontcheck-v19clean.json --font-cap 2 \
      --harvest $HF1 >> logs/rec53.log 2>&1
  $PY -m common.average --out runs/rec20.pt runs/rec4546avg.pt runs/rec53/last.pt
  # v21: v20 averaged with two long cycles from it, one weighted by v19's clean reading, one by
  # v20's with two more harvests of pages in families weighted the same way.
  if fresh; then rm -rf runs/harvest-g1web runs/harvest-g1photo runs/rec55 runs/rec56; fi
  $PY -m rec.fontcheck --ckpt runs/rec20.pt --clean --lines 300 --jobs 4 --out runs/fontcheck-v20clean.json
  harvest runs/harvest-g1web runs/det-v11 --seed 3131 $WEB11 --font-weights runs/fontcheck-v20clean.json
  harvest runs/harvest-g1photo runs/det-v11 --seed 3434 --photo $WEB11 --font-weights runs/fontcheck-v20clean.json
  H21="--harvest-share 0.4 --val 1000 --screen-text 0.3 --codes 0.12 --threads 7 --workers 3 --lr 5e-4 --font-cap 2"
  $PY -m rec.train --init runs/rec20.pt --run-dir runs/rec55 --steps 4000 --keep 1000 2000 3000 4000 --seed 68 \
      --eval-every 500 --font-weights runs/fontcheck-v19clean.json $H21 --harvest $HF1 >> logs/rec55.log 2>&1
  $PY -m rec.train --init runs/rec20.pt --run-dir runs/rec56 --steps 6000 --keep 2000 4000 5000 6000 --seed 69 \
      --eval-every 1000 --font-weights runs/fontcheck-v20clean.json $H21 \
      --harvest $HF1,runs/harvest-g1web,runs/harvest-g1photo >> logs/rec56.log 2>&1
  $PY -m common.average --out runs/rec21.pt runs/rec20.pt runs/rec55/last.pt runs/rec56/last.pt
  # v22: v21 averaged with three long cycles from it, weighted by v21's clean reading, with two
  # more harvests of pages in families weighted the same way.
  if fresh; then rm -rf runs/harvest-h1web runs/harvest-h1photo runs/rec59 runs/rec60 runs/rec63; fi
  $PY -m rec.fontcheck --ckpt runs/rec21.pt --clean --lines 300 --jobs 4 --out runs/fontcheck-v21clean.json
  harvest runs/harvest-h1web runs/det-v11 --seed 7878 $WEB11 --font-weights runs/fontcheck-v21clean.json
  harvest runs/harvest-h1photo runs/det-v11 --seed 8181 --photo $WEB11 --font-weights runs/fontcheck-v21clean.json
  H22="$H21 --eval-every 500 --font-weights runs/fontcheck-v21clean.json \
      --harvest $HF1,runs/harvest-g1web,runs/harvest-g1photo,runs/harvest-h1web,runs/harvest-h1photo"
  $PY -m rec.train --init runs/rec21.pt --run-dir runs/rec59 --steps 4000 --keep 1000 2000 3000 4000 --seed 72 \
      $H22 >> logs/rec59.log 2>&1
  $PY -m rec.train --init runs/rec21.pt --run-dir runs/rec60 --steps 3500 --keep 1000 2000 3000 3500 --seed 73 \
      $H22 >> logs/rec60.log 2>&1
  $PY -m rec.train --init runs/rec21.pt --run-dir runs/rec63 --steps 3500 --keep 1000 2000 3000 3500 --seed 76 \
      $H22 --lr 4e-4 >> logs/rec63.log 2>&1
  $PY -m common.average --out runs/rec22.pt runs/rec21.pt runs/rec59/last.pt runs/rec60/last.pt runs/rec63/last.pt
  # v23: v22 averaged with one more long cycle from it, on the same harvests and weights.
  if fresh; then rm -rf runs/rec65; fi
  $PY -m rec.train --init runs/rec22.pt --run-dir runs/rec65 --steps 3500 --keep 1000 2000 3000 3500 --seed 78 \
      $H22 --lr 4e-4 >> logs/rec65.log 2>&1
  $PY -m common.average --out runs/rec23.pt runs/rec22.pt runs/rec65/last.pt
  # v24: v23 averaged with four long cycles from it and from averages of it: two more harvests in
  # families weighted by v23's clean reading, one of pages shrunk and left small, and in one cycle
  # half of the down-scaled rendered lines left small too.
  if fresh; then rm -rf runs/harvest-i1web runs/harvest-i1photo runs/harvest-k1shrunk runs/rec66 runs/rec67 runs/rec68 runs/rec69; fi
  $PY -m rec.fontcheck --ckpt runs/rec23.pt --clean --lines 300 --jobs 6 --out runs/fontcheck-v23clean.json
  harvest runs/harvest-i1web runs/det-v11 --seed 8484 $WEB11 --font-weights runs/fontcheck-v23clean.json
  harvest runs/harvest-i1photo runs/det-v11 --seed 9595 --photo $WEB11 --font-weights runs/fontcheck-v23clean.json
  harvest runs/harvest-k1shrunk runs/det-v11 --seed 2929 --shrunk $WEB11 --font-weights runs/fontcheck-v23clean.json
  H24="$H21 --eval-every 500 --lr 4e-4 --steps 3500 --keep 1000 2000 3000 3500"
  I24="$HF1,runs/harvest-g1web,runs/harvest-g1photo,runs/harvest-h1web,runs/harvest-h1photo,runs/harvest-i1web,runs/harvest-i1photo"
  K24="$I24,runs/harvest-k1shrunk"
  $PY -m rec.train --init runs/rec23.pt --run-dir runs/rec66 --seed 79 $H24 --font-weights runs/fontcheck-v21clean.json \
      --harvest $HF1,runs/harvest-g1web,runs/harvest-g1photo,runs/harvest-h1web,runs/harvest-h1photo >> logs/rec66.log 2>&1
  $PY -m rec.train --init runs/rec23.pt --run-dir runs/rec67 --seed 80 $H24 --font-weights runs/fontcheck-v23clean.json \
      --harvest $I24 >> logs/rec67.log 2>&1
  $PY -m common.average --out runs/rec2366.pt runs/rec23.pt runs/rec66/last.pt
  $PY -m rec.train --init runs/rec2366.pt --run-dir runs/rec68 --seed 81 $H24 --font-weights runs/fontcheck-v23clean.json \
      --keep-small 0.5 --harvest $K24 >> logs/rec68.log 2>&1
  $PY -m common.average --out runs/rec236667.pt runs/rec23.pt runs/rec66/last.pt runs/rec67/last.pt
  $PY -m rec.train --init runs/rec236667.pt --run-dir runs/rec69 --seed 82 $H24 --font-weights runs/fontcheck-v23clean.json \
      --harvest $I24 >> logs/rec69.log 2>&1
  $PY -m common.average --out runs/rec24.pt runs/rec23.pt runs/rec66/last.pt runs/rec67/last.pt runs/rec68/last.pt \
      runs/rec69/last.pt
  # v25: v24 averaged with two more long cycles from it on the same harvests and weights, one
  # with half of the down-scaled rendered lines left small.
  if fresh; then rm -rf runs/rec70 runs/rec71; fi
  $PY -m rec.train --init runs/rec24.pt --run-dir runs/rec70 --seed 83 $H24 --font-weights runs/fontcheck-v23clean.json \
      --keep-small 0.5 --harvest $K24 >> logs/rec70.log 2>&1
  $PY -m rec.train --init runs/rec24.pt --run-dir runs/rec71 --seed 84 $H24 --font-weights runs/fontcheck-v23clean.json \
      --harvest $K24 >> logs/rec71.log 2>&1
  $PY -m common.average --out runs/rec25.pt runs/rec24.pt runs/rec70/last.pt runs/rec71/last.pt
  # v26: v25 averaged with two rounds of two long cycles, the second round started from the
  # average of v25 and the first round's ends and also drawing two harvests in families weighted
  # by v25's clean reading.
  if fresh; then rm -rf runs/harvest-m1web runs/harvest-m1photo runs/rec72 runs/rec73 runs/rec74 runs/rec75; fi
  $PY -m rec.train --init runs/rec25.pt --run-dir runs/rec72 --seed 85 $H24 --font-weights runs/fontcheck-v23clean.json \
      --keep-small 0.5 --harvest $K24 >> logs/rec72.log 2>&1
  $PY -m rec.train --init runs/rec25.pt --run-dir runs/rec73 --seed 86 $H24 --font-weights runs/fontcheck-v23clean.json \
      --harvest $K24 >> logs/rec73.log 2>&1
  $PY -m common.average --out runs/rec2572.pt runs/rec25.pt runs/rec72/last.pt runs/rec73/last.pt
  $PY -m rec.fontcheck --ckpt runs/rec25.pt --clean --lines 300 --jobs 6 --out runs/fontcheck-v25clean.json
  harvest runs/harvest-m1web runs/det-v11 --seed 2424 $WEB11 --font-weights runs/fontcheck-v25clean.json
  harvest runs/harvest-m1photo runs/det-v11 --seed 2525 --photo $WEB11 --font-weights runs/fontcheck-v25clean.json
  I26="$K24,runs/harvest-m1web,runs/harvest-m1photo"
  $PY -m rec.train --init runs/rec2572.pt --run-dir runs/rec74 --seed 87 $H24 --font-weights runs/fontcheck-v25clean.json \
      --keep-small 0.5 --harvest $I26 >> logs/rec74.log 2>&1
  $PY -m rec.train --init runs/rec2572.pt --run-dir runs/rec75 --seed 88 $H24 --font-weights runs/fontcheck-v25clean.json \
      --harvest $I26 >> logs/rec75.log 2>&1
  $PY -m common.average --out runs/rec26.pt runs/rec25.pt runs/rec72/last.pt runs/rec73/last.pt runs/rec74/last.pt \
      runs/rec75/last.pt
  $PY -m rec.export --ckpt runs/rec26.pt --fixtures
  # The next release's start: v26 averaged with a third round of two long cycles, from the
  # second round's start averaged with that round's ends.
  if fresh; then rm -rf runs/rec76 runs/rec77; fi
  $PY -m common.average --out runs/rec_m7475.pt runs/rec2572.pt runs/rec74/last.pt runs/rec75/last.pt
  $PY -m rec.train --init runs/rec_m7475.pt --run-dir runs/rec76 --seed 89 $H24 --font-weights runs/fontcheck-v25clean.json \
      --keep-small 0.5 --harvest $I26 >> logs/rec76.log 2>&1
  $PY -m rec.train --init runs/rec_m7475.pt --run-dir runs/rec77 --seed 90 $H24 --font-weights runs/fontcheck-v25clean.json \
      --harvest $I26 >> logs/rec77.log 2>&1
  $PY -m common.average --out runs/rec26next.pt runs/rec26.pt runs/rec76/last.pt runs/rec77/last.pt
  # v27: that start averaged with a round of three long cycles from it on five new harvests cut
  # by detector v11, families weighted by its own clean reading.
  if fresh; then rm -rf runs/harvest-n1web runs/harvest-o1web runs/harvest-o1photo runs/harvest-o1shrunk \
      runs/harvest-o2photo runs/rec80 runs/rec81 runs/rec82; fi
  $PY -m rec.fontcheck --ckpt runs/rec26next.pt --clean --lines 300 --jobs 6 --out runs/fontcheck-v26nclean.json
  harvest runs/harvest-n1web runs/det-v11 --seed 2626 $WEB11
  harvest runs/harvest-o1web runs/det-v11 --seed 3030 $WEB11 --font-weights runs/fontcheck-v26nclean.json
  harvest runs/harvest-o1photo runs/det-v11 --seed 2727 --photo $WEB11 --font-weights runs/fontcheck-v26nclean.json
  harvest runs/harvest-o1shrunk runs/det-v11 --seed 2828 --shrunk $WEB11 --font-weights runs/fontcheck-v26nclean.json
  harvest runs/harvest-o2photo runs/det-v11 --seed 3232 --photo $WEB11 --font-weights runs/fontcheck-v26nclean.json
  O27=runs/harvest-n1web,runs/harvest-o1web,runs/harvest-o1photo,runs/harvest-o1shrunk,runs/harvest-o2photo
  three_cycles runs/rec26next.pt runs/fontcheck-v26nclean.json $O27 rec80 93 rec81 94 rec82 95
  $PY -m common.average --out runs/rec27.pt runs/rec26next.pt runs/rec80/last.pt runs/rec81/last.pt \
      runs/rec82/last.pt
  $PY -m rec.export --ckpt runs/rec27.pt --fixtures
  # The next release's start: v27 averaged with a fifth round of three such cycles from it on five
  # harvests cut by detector v11 with v27 reading, families weighted by v27's clean reading.
  fresh_round p rec83 rec84 rec85
  $PY -m rec.fontcheck --ckpt runs/rec27.pt --clean --lines 300 --jobs 6 --out runs/fontcheck-v27clean.json
  round_harvests p runs/det-v11 runs/fontcheck-v27clean.json 3535 3636 3838 3939 4040
  three_cycles runs/rec27.pt runs/fontcheck-v27clean.json "$(round_folders p)" rec83 96 rec84 97 rec85 98
  $PY -m common.average --out runs/rec27next.pt runs/rec27.pt runs/rec83/last.pt runs/rec84/last.pt \
      runs/rec85/last.pt
  # v28: that start averaged with a round of three such cycles from it on five harvests cut by
  # detector v12 with v27 reading, families weighted by the start's clean reading.
  fresh_round q rec86 rec87 rec88
  det_boxes runs/det-v12 det/runs/f5/last.pt
  $PY -m rec.fontcheck --ckpt runs/rec27next.pt --clean --lines 300 --jobs 6 --out runs/fontcheck-v27nclean.json
  round_harvests q runs/det-v12 runs/fontcheck-v27nclean.json 4242 4545 1414 1515 1616
  three_cycles runs/rec27next.pt runs/fontcheck-v27nclean.json "$(round_folders q)" rec86 99 rec87 100 rec88 101
  $PY -m common.average --out runs/rec28.pt runs/rec27next.pt runs/rec86/last.pt runs/rec87/last.pt \
      runs/rec88/last.pt
  $PY -m rec.export --ckpt runs/rec28.pt --fixtures
  # v29: v28 averaged with a seventh round of three such cycles from it on five harvests cut by
  # detector v12 with v28 reading, families weighted by v28's clean reading.
  fresh_round r rec89 rec90 rec91
  $PY -m rec.fontcheck --ckpt runs/rec28.pt --clean --lines 300 --jobs 6 --out runs/fontcheck-v28clean.json
  round_harvests r runs/det-v12 runs/fontcheck-v28clean.json 1717 1818 1919 2020 2121
  three_cycles runs/rec28.pt runs/fontcheck-v28clean.json "$(round_folders r)" rec89 102 rec90 103 rec91 104
  $PY -m common.average --out runs/rec29.pt runs/rec28.pt runs/rec89/last.pt runs/rec90/last.pt \
      runs/rec91/last.pt
  $PY -m rec.export --ckpt runs/rec29.pt --fixtures
  # v30: v28, v29 and the six ends of its last two rounds averaged, the second round of three such
  # cycles from v29 on five harvests cut by detector v12 with v29 reading, families weighted by
  # v29's clean reading.
  fresh_round s rec92 rec93 rec94
  $PY -m rec.fontcheck --ckpt runs/rec29.pt --clean --lines 300 --jobs 6 --out runs/fontcheck-v29clean.json
  round_harvests s runs/det-v12 runs/fontcheck-v29clean.json 2232 3343 4454 5565 6676
  three_cycles runs/rec29.pt runs/fontcheck-v29clean.json "$(round_folders s)" rec92 105 rec93 106 rec94 107
  $PY -m common.average --out runs/rec30.pt runs/rec28.pt runs/rec29.pt runs/rec89/last.pt runs/rec90/last.pt \
      runs/rec91/last.pt runs/rec92/last.pt runs/rec93/last.pt runs/rec94/last.pt
  # v31: v29, v30 and the six ends of the last two rounds averaged, the second round of three such
  # cycles from v30 on five harvests cut by detector v12 with v29 reading (drawn before v30 is
  # exported), families weighted by v29's clean reading.
  fresh_round t rec95 rec96 rec97
  round_harvests t runs/det-v12 runs/fontcheck-v29clean.json 7787 8898 1112 1213 1314
  $PY -m rec.export --ckpt runs/rec30.pt --fixtures
  three_cycles runs/rec30.pt runs/fontcheck-v29clean.json "$(round_folders t)" rec95 108 rec96 109 rec97 110
  $PY -m common.average --out runs/rec31.pt runs/rec29.pt runs/rec30.pt runs/rec92/last.pt runs/rec93/last.pt \
      runs/rec94/last.pt runs/rec95/last.pt runs/rec96/last.pt runs/rec97/last.pt
  $PY -m rec.export --ckpt runs/rec31.pt --fixtures
}

train_cls() {
  if fresh; then rm -rf runs/cls; fi
  $PY -m cls.train --steps 8000 --threads 2 --workers 1 >> logs/cls.log 2>&1
  $PY -m cls.export --fixtures
}

train_rec_cjk() {
  need runs/rec3/step2000.pt "the CJK recogniser starts from the Latin run's step 2000: run rec first"
  if fresh; then rm -rf runs/cjk1; fi
  $PY -m common.charset_cjk
  # --init is read on the first start only; later starts resume from runs/cjk1/last.pt.
  $PY -m rec_cjk.train --run-dir runs/cjk1 --init runs/rec3/step2000.pt --steps 4200 --batch 32 \
      --lr 2e-3 --threads 4 --workers 2 --seed 11 >> logs/cjk1.log 2>&1
  # v2: a second cycle of 3000 steps from v1's best.
  if fresh; then rm -rf runs/cjk2; fi
  $PY -m rec_cjk.train --run-dir runs/cjk2 --init runs/cjk1/best.pt --steps 3000 --batch 32 \
      --lr 1e-3 --threads 4 --workers 2 --seed 12 >> logs/cjk2.log 2>&1
  # v3: a third cycle of 4500 steps from v2's best.
  if fresh; then rm -rf runs/cjk3; fi
  $PY -m rec_cjk.train --run-dir runs/cjk3 --init runs/cjk2/best.pt --steps 4500 --batch 32 \
      --lr 1e-3 --threads 4 --workers 3 --seed 13 >> logs/cjk3.log 2>&1
  # v4: a fourth cycle of 5000 steps from v3's best, then 1500 steps from its best with 35 % of
  # each batch cut by the engine (the shipped detector) from 400 CJK pages of seed 7171.
  if fresh; then rm -rf runs/cjk4 runs/cjk5 runs/harvest-cjk-d5; fi
  $PY -m rec_cjk.train --run-dir runs/cjk4 --init runs/cjk3/best.pt --steps 5000 --batch 32 \
      --lr 1e-3 --threads 4 --workers 3 --seed 14 >> logs/cjk4.log 2>&1
  harvest runs/harvest-cjk-d5 ../models/det --seed 7171 --cjk
  $PY -m rec_cjk.train --run-dir runs/cjk5 --init runs/cjk4/best.pt --steps 1500 --batch 32 \
      --lr 5e-4 --threads 4 --workers 3 --seed 15 --harvest runs/harvest-cjk-d5 \
      --harvest-share 0.35 >> logs/cjk5.log 2>&1
  $PY -m rec_cjk.validate --ckpt runs/cjk5/last.pt
  # v5: a fifth cycle of 5000 steps from v4 with 40 % of each batch from two harvests: v4's and
  # 400 CJK pages of seed 7272, cut by the shipped detector.
  if fresh; then rm -rf runs/cjk6 runs/harvest-cjk-d5b; fi
  harvest runs/harvest-cjk-d5b ../models/det --seed 7272 --cjk
  $PY -m rec_cjk.train --run-dir runs/cjk6 --init runs/cjk5/last.pt --steps 5000 --batch 32 \
      --lr 1e-3 --threads 4 --workers 3 --seed 16 --harvest runs/harvest-cjk-d5,runs/harvest-cjk-d5b \
      --harvest-share 0.4 >> logs/cjk6.log 2>&1
  $PY -m rec_cjk.validate --ckpt runs/cjk6/last.pt
  # v6: v5 widened (--arch v3s4w: the added channels start with zero weights into the kept ones),
  # a 6000-step cycle with a third harvest that stopped after step 2500 when its machine was
  # replaced, then a 3000-step cycle from those weights at a lower peak rate.
  if fresh; then rm -rf runs/cjk7a runs/cjk7w runs/harvest-cjk-d5c; fi
  harvest runs/harvest-cjk-d5c ../models/det --seed 7373 --cjk
  CJK7_HARVEST="--harvest runs/harvest-cjk-d5,runs/harvest-cjk-d5b,runs/harvest-cjk-d5c --harvest-share 0.4"
  $PY -m rec_cjk.train --run-dir runs/cjk7a --arch v3s4w --init runs/cjk6/last.pt --steps 6000 \
      --stop-at 2500 --batch 32 --lr 1e-3 --threads 4 --workers 3 --seed 17 $CJK7_HARVEST \
      >> logs/cjk7w.log 2>&1
  $PY -m rec_cjk.train --run-dir runs/cjk7w --arch v3s4w --init runs/cjk7a/last.pt --steps 3000 \
      --batch 32 --lr 6e-4 --threads 4 --workers 3 --seed 27 $CJK7_HARVEST --keep 1500 2000 2500 \
      --eval-every 500 >> logs/cjk7w.log 2>&1
  $PY -m rec_cjk.validate --ckpt runs/cjk7w/last.pt
  # v7: two 2400-step cycles of v6 with a fourth harvest (400 CJK pages of seed 7474), the second
  # from the first's end at a lower peak rate.
  if fresh; then rm -rf runs/cjk8w runs/cjk9w runs/harvest-cjk-d5d; fi
  harvest runs/harvest-cjk-d5d ../models/det --seed 7474 --cjk
  CJK8_HARVEST="--harvest runs/harvest-cjk-d5,runs/harvest-cjk-d5b,runs/harvest-cjk-d5c,runs/harvest-cjk-d5d --harvest-share 0.4"
  $PY -m rec_cjk.train --run-dir runs/cjk8w --arch v3s4w --init runs/cjk7w/last.pt --steps 2400 \
      --batch 32 --lr 5e-4 --threads 4 --workers 3 --seed 28 $CJK8_HARVEST --keep 1500 2000 \
      --eval-every 500 >> logs/cjk8w.log 2>&1
  $PY -m rec_cjk.train --run-dir runs/cjk9w --arch v3s4w --init runs/cjk8w/last.pt --steps 2400 \
      --batch 32 --lr 4e-4 --threads 4 --workers 3 --seed 29 $CJK8_HARVEST --keep 1500 2000 \
      --eval-every 500 >> logs/cjk9w.log 2>&1
  $PY -m rec_cjk.validate --ckpt runs/cjk9w/last.pt
  # v8: one more 2400-step cycle with a fifth of the rendered lines from help texts and manuals.
  if fresh; then rm -rf runs/cjk10w; fi
  $PY -m rec_cjk.train --run-dir runs/cjk10w --arch v3s4w --init runs/cjk9w/last.pt --steps 2400 \
      --batch 32 --lr 4e-4 --threads 4 --workers 3 --seed 30 $CJK8_HARVEST --screen-text 0.2 \
      --keep 1500 2000 --eval-every 500 >> logs/cjk10w.log 2>&1
  $PY -m rec_cjk.validate --ckpt runs/cjk10w/last.pt
  # v9: v8 widened again (--arch v3s4x2), a 2400-step cycle, then 2000 steps with a fifth harvest.
  if fresh; then rm -rf runs/cjkx1 runs/cjkx2 runs/harvest-cjk-d5e; fi
  harvest runs/harvest-cjk-d5e ../models/det --seed 7575 --cjk
  $PY -m rec_cjk.train --run-dir runs/cjkx1 --arch v3s4x2 --init runs/cjk10w/last.pt --steps 2400 \
      --batch 32 --lr 6e-4 --threads 4 --workers 3 --seed 32 $CJK8_HARVEST --screen-text 0.2 \
      --keep 1500 2000 --eval-every 500 >> logs/cjkx1.log 2>&1
  $PY -m rec_cjk.train --run-dir runs/cjkx2 --arch v3s4x2 --init runs/cjkx1/last.pt --steps 2000 \
      --batch 32 --lr 3e-4 --threads 4 --workers 3 --seed 33 --harvest-share 0.4 --screen-text 0.2 \
      --harvest runs/harvest-cjk-d5,runs/harvest-cjk-d5b,runs/harvest-cjk-d5c,runs/harvest-cjk-d5d,runs/harvest-cjk-d5e \
      --keep 1500 2000 --eval-every 500 >> logs/cjkx2.log 2>&1
  $PY -m rec_cjk.validate --ckpt runs/cjkx2/last.pt
  # v10: v9 in the shape with the wider stem and two blocks at 16 rows (--arch v3s4x2h) with a
  # sixth harvest, a second cycle with katakana loanwords, and the average of the two cycles.
  if fresh; then rm -rf runs/cjkh1 runs/cjkh2 runs/harvest-cjk-d5f; fi
  harvest runs/harvest-cjk-d5f ../models/det --seed 7676 --cjk
  CJK10_HARVEST="--harvest runs/harvest-cjk-d5,runs/harvest-cjk-d5b,runs/harvest-cjk-d5c,runs/harvest-cjk-d5d,runs/harvest-cjk-d5e,runs/harvest-cjk-d5f --harvest-share 0.4"
  $PY -m rec_cjk.train --run-dir runs/cjkh1 --arch v3s4x2h --init runs/cjkx2/last.pt --steps 2400 \
      --batch 32 --lr 5e-4 --threads 4 --workers 3 --seed 34 $CJK10_HARVEST --screen-text 0.2 \
      --keep 1600 2000 2400 --eval-every 400 >> logs/cjkh1.log 2>&1
  $PY -m rec_cjk.train --run-dir runs/cjkh2 --arch v3s4x2h --init runs/cjkh1/last.pt --steps 2000 \
      --batch 32 --lr 4e-4 --threads 5 --workers 3 --seed 35 $CJK10_HARVEST --screen-text 0.2 \
      --loanwords 0.5 --keep 1200 1600 2000 --eval-every 400 >> logs/cjkh2.log 2>&1
  $PY -m common.average --out runs/cjk10.pt runs/cjkh1/last.pt runs/cjkh2/last.pt
  $PY -m rec_cjk.export --ckpt runs/cjk10.pt --fixtures
  $PY -m rec_cjk.validate --ckpt runs/cjk10.pt
  # v11: a third cycle in that shape stopped at step 800, 1200 steps from there, two cycles that
  # draw v10's near misses twice as often, the average of those two, and a last cycle from it.
  if fresh; then rm -rf runs/cjkh3 runs/cjkh3b runs/hard-cjk-v10 runs/cjkh4 runs/cjkh5 runs/cjkh6; fi
  CJK6=runs/harvest-cjk-d5,runs/harvest-cjk-d5b,runs/harvest-cjk-d5c,runs/harvest-cjk-d5d,runs/harvest-cjk-d5e,runs/harvest-cjk-d5f
  CJK_COMMON="--arch v3s4x2h --batch 32 --workers 3 --harvest-share 0.4 --screen-text 0.2 --loanwords 0.5"
  $PY -m rec_cjk.train --run-dir runs/cjkh3 --init runs/cjk10.pt --steps 2000 --stop-at 800 --lr 3e-4 \
      --threads 5 --seed 36 $CJK_COMMON --keep 1200 1600 2000 --eval-every 400 --harvest $CJK6 >> logs/cjkh3.log 2>&1
  $PY -m rec_cjk.train --run-dir runs/cjkh3b --init runs/cjkh3/last.pt --steps 1200 --lr 2.5e-4 \
      --threads 5 --seed 37 $CJK_COMMON --keep 800 1200 --eval-every 400 --harvest $CJK6 >> logs/cjkh3b.log 2>&1
  near_misses runs/hard-cjk-v10 runs/cjk10.pt $CJK6 --cjk
  $PY -m rec_cjk.train --run-dir runs/cjkh4 --init runs/cjkh3b/last.pt --steps 1000 --lr 1.5e-4 \
      --threads 6 --seed 38 $CJK_COMMON --keep 600 1000 --eval-every 500 \
      --harvest $CJK6,runs/hard-cjk-v10,runs/hard-cjk-v10 >> logs/cjkh4.log 2>&1
  $PY -m rec_cjk.train --run-dir runs/cjkh5 --init runs/cjkh4/last.pt --steps 1000 --lr 1e-4 \
      --threads 6 --seed 39 $CJK_COMMON --keep 500 1000 --eval-every 500 \
      --harvest $CJK6,runs/hard-cjk-v10,runs/hard-cjk-v10 >> logs/cjkh5.log 2>&1
  $PY -m common.average --out runs/cjk11a.pt runs/cjkh4/last.pt runs/cjkh5/last.pt
  $PY -m rec_cjk.train --run-dir runs/cjkh6 --init runs/cjk11a.pt --steps 1000 --lr 8e-5 \
      --threads 5 --seed 40 $CJK_COMMON --keep 500 1000 --eval-every 500 \
      --harvest $CJK6,runs/hard-cjk-v10,runs/hard-cjk-v10 >> logs/cjkh6.log 2>&1
  # v12: v11 averaged with a 1200-step cycle whose engine-cut share comes only from lines cut twice
  # (the second time through a jittered box) by detector v8, from CJK pages and CJK browser pages.
  if fresh; then rm -rf runs/harvest-cjk-r1j runs/harvest-cjk-r1web runs/cjkr1; fi
  det_boxes runs/det-v8 det/runs/r1/last.pt
  harvest runs/harvest-cjk-r1j runs/det-v8 --seed 6060 --cjk --jitter
  harvest runs/harvest-cjk-r1web runs/det-v8 --seed 7171 --cjk --browser --jitter --draw-jobs 3
  $PY -m rec_cjk.train --run-dir runs/cjkr1 --init runs/cjkh6/last.pt --steps 1200 --lr 1e-4 \
      --threads 4 --seed 45 $CJK_COMMON --workers 2 --keep 600 1200 --eval-every 600 \
      --harvest runs/harvest-cjk-r1j,runs/harvest-cjk-r1j,runs/harvest-cjk-r1web >> logs/cjkr1.log 2>&1
  $PY -m common.average --out runs/cjk12.pt runs/cjkh6/last.pt runs/cjkr1/last.pt
  $PY -m rec_cjk.export --ckpt runs/cjk12.pt --fixtures
  $PY -m rec_cjk.validate --ckpt runs/cjk12.pt
}

[ $# -gt 0 ] || set -- det rec cls rec_cjk
for m in "$@"; do
  case $m in det|rec|cls|rec_cjk) ;; *) echo "retrain_all.sh: no model $m (det rec cls rec_cjk)" >&2; exit 2 ;; esac
done
SELECTED=" $* "
want() { case $SELECTED in *" $1 "*) return 0 ;; esac; return 1; }
if want det; then train_det; fi
# The recogniser and the classifier train side by side (6 + 2 threads).
if want rec && want cls; then
  train_rec & REC=$!
  train_cls & CLS=$!
  wait $REC
  wait $CLS
elif want rec; then train_rec
elif want cls; then train_cls
fi
# The reality check of the exported pair on the public evaluation crops.
if want rec || want cls; then $PY -m rec.evalcrops --cls; fi
if want rec_cjk; then train_rec_cjk; fi
