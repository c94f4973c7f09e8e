#!/usr/bin/env python3
"""A minimal host in Python: starts a worker, sends it one image, prints the
status and result documents. Usage: host.py WORKER IMAGE"""
import mmap, os, socket, stat, struct, subprocess, threading, sys

WORKER = sys.argv[1]; IMAGE = sys.argv[2]
SIZE = 16 << 20
name = f"ketrun-py-{os.getpid()}"
fd = os.open(f"/dev/shm/{name}", os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o600)
os.ftruncate(fd, SIZE)
buf = mmap.mmap(fd, SIZE)

def private(path):  # a real directory of ours that nobody else can enter
    st = os.lstat(path)
    return stat.S_ISDIR(st.st_mode) and st.st_uid == os.geteuid() and st.st_mode & 0o077 == 0

def queue_dir():
    run = os.environ.get("XDG_RUNTIME_DIR", "")
    if run.startswith("/") and os.path.isdir(run) and private(run): return run.rstrip("/") or "/"
    tmp = os.environ.get("TMPDIR", "")
    own = f"{tmp.rstrip('/') if tmp.startswith('/') else '/tmp'}/ketrun-{os.geteuid()}"
    try: os.mkdir(own, 0o700)
    except FileExistsError: pass
    if not private(own): sys.exit(f"{own} is not a private directory of this user")
    return own

QUEUES = queue_dir()
tid = threading.get_native_id()
path = f"{QUEUES}/ketrun-queue-{tid}"
if os.path.exists(path) and stat.S_ISSOCK(os.lstat(path).st_mode): os.unlink(path)  # stale, ours
q = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
q.setsockopt(socket.SOL_SOCKET, socket.SO_PASSCRED, 1)
q.bind(path)

def receive(number, worker_pid):
    while True:
        data, anc, _, _ = q.recvmsg(64, socket.CMSG_SPACE(12))
        pid = next(struct.unpack("iII", d)[0] for l, t, d in anc if t == socket.SCM_CREDENTIALS)
        if len(data) != 24 or pid != worker_pid: continue
        n, _, wparam, lparam = struct.unpack("<IIQq", data)
        if n == number: return wparam, lparam

worker = subprocess.Popen([WORKER, f"--host_process_id={os.getpid()}", f"--host_thread_id={tid}",
                           f"--shared_buffer_name={name}", f"--shared_buffer_size={SIZE}"])
_, length = receive(2045, worker.pid)
os.unlink(f"/dev/shm/{name}")
print(buf[:length].decode())
image = open(IMAGE, "rb").read()
buf[:len(image)] = image
q.sendto(struct.pack("<IIQq", 2025, 0, len(image), 0), f"{QUEUES}/ketrun-queue-{worker.pid}")
_, length = receive(2046, worker.pid)
print(buf[:length].decode(), end="")
worker.kill()
os.unlink(path)
