"""A worker plugin that kills its own worker process, once across the cluster, the first time
a task of a chosen kind reaches a chosen state. Workers import it by name (the tests folder is
on the path they start with)."""

import os
import signal

try:
    from distributed import WorkerPlugin
except ImportError:  # the tests that use it are skipped
    WorkerPlugin = object


class KillOnce(WorkerPlugin):
    def __init__(self, marker, key_prefix, state):
        self.marker = marker
        self.key_prefix = key_prefix
        self.state = state

    def transition(self, key, start, finish, **kwargs):
        if finish != self.state or not str(key).startswith(self.key_prefix):
            return
        try:  # the first worker to create the marker dies; every later one goes on
            os.close(os.open(self.marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY))
        except FileExistsError:
            return
        with open(self.marker, "w") as note:
            note.write(f"{key} {start}->{finish} pid {os.getpid()}\n")
        os.kill(os.getpid(), signal.SIGKILL)
