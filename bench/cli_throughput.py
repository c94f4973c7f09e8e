#!/usr/bin/python3
"""Throughput of ketrun-ocr (images per second) over a folder, at several --jobs, in alternating rounds.

  /usr/bin/python3 bench/cli_throughput.py --images ../shared/eval/data/public/images [--rounds 3]
      [--jobs 1,CORES] [--threads N]

Each round runs `ketrun-ocr --quiet --format jsonl --jobs J FOLDER` once per J, one after another,
and times the whole command (worker start-up and model loading included). Every worker gets
--cpu_threads = cores / J (ketrun-ocr's own share) unless --threads fixes it. Rounds alternate
because a shared machine's speed drifts over minutes; compare figures within a round. CORES in
--jobs stands for the machine's core count.
"""
import argparse, os, statistics, subprocess, sys, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLI = os.path.join(ROOT, "build", "bin", "ketrun-ocr")
EXTENSIONS = (".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff", ".webp")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--images", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--jobs", default="1,CORES")
    parser.add_argument("--threads", type=int, default=0, help="--cpu_threads for every worker (0: ketrun-ocr's share)")
    args = parser.parse_args()
    cores = os.cpu_count() or 1
    jobs = [cores if j == "CORES" else int(j) for j in args.jobs.split(",")]
    count = sum(1 for _, _, files in os.walk(args.images) for f in files if f.lower().endswith(EXTENSIONS))
    print(f"{count} images, {cores} cores, load average {os.getloadavg()[0]:.1f} at the start")
    rates = {j: [] for j in jobs}
    for round_number in range(1, max(1, args.rounds) + 1):
        for j in jobs:
            command = [CLI, "--quiet", "--format", "jsonl", "--jobs", str(j), args.images]
            if args.threads:
                command.insert(1, f"--cpu_threads={args.threads}")
            start = time.monotonic()
            run = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            seconds = time.monotonic() - start
            if run.returncode != 0:
                sys.exit(f"ketrun-ocr failed ({run.returncode}): {run.stderr}")
            threads = args.threads or max(1, cores // j)
            rates[j].append(count / seconds)
            print(f"round {round_number}: --jobs {j:>2} x {threads:>2} threads: {seconds:6.1f} s, "
                  f"{count / seconds:5.2f} images/s", flush=True)
    base = statistics.median(rates[jobs[0]])
    for j in jobs:
        median = statistics.median(rates[j])
        print(f"--jobs {j:>2}: median {median:5.2f} images/s, {median / base:4.2f}x --jobs {jobs[0]}")
    print(f"load average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
