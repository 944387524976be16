# cut_on_first_read.py FILE LENGTH COMMAND...: runs COMMAND and cuts FILE to
# LENGTH bytes as soon as COMMAND first reads it (inotify), so the file
# shrinks while it is being read; exits with COMMAND's exit status.
import ctypes
import os
import subprocess
import sys

IN_ACCESS = 0x1
path, length, command = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
libc = ctypes.CDLL(None, use_errno=True)
watch = libc.inotify_init()
if watch < 0 or libc.inotify_add_watch(watch, path.encode(), IN_ACCESS) < 0:
    sys.exit("cut_on_first_read.py: inotify: " + os.strerror(ctypes.get_errno()))
child = subprocess.Popen(command)
os.read(watch, 4096)
os.truncate(path, length)
sys.exit(child.wait())
