"""Ends a test peer when the test that started it is gone.

A test that crashes or is killed cannot stop its peers; a peer left behind
would keep the test runner's output pipe open and the run would never end.
"""
import os
import threading
import time


def watch_parent():
    parent = os.getppid()

    def run():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=run, daemon=True).start()
