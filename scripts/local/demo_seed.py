"""The demo company: a verified owner (demo@example.com) with sample data in every area, written through
the backend's HTTP surface as that owner. Safe to run again: the same owner, the same rows.

    demo_seed.py RUN_DIR
"""

import datetime
import fcntl
import os
import sys

from demo import owner as demo_owner
from demo.areas import AREAS
from stack_access import Stack, StackError, fail

PROGRAM = "stack demo"


def main(argv):
    if len(argv) != 2:
        fail(PROGRAM, "usage: demo_seed.py RUN_DIR")
    try:
        stack = Stack(argv[1])
        # One seed at a time: two at once would each make up a password for the one owner.
        lock = open(os.path.join(stack.run, ".demo.lock"), "a")
        fcntl.flock(lock, fcntl.LOCK_EX)
        password, password_file = demo_owner.demo_password(stack)
        demo_owner.verified_identity_account(stack, password)
        owner = demo_owner.Owner(stack, password)
        today = datetime.date.today()
        for area in AREAS:
            area.seed(owner, today)
        counts = [f"{table}={owner.count(table)}" for area in AREAS for table in area.TABLES]
    except StackError as error:
        fail(PROGRAM, str(error))
    print(f"owner: {demo_owner.EMAIL} (id {owner.user_id})")
    print(f"password: {password} (kept in {password_file})")
    print("rows: " + " ".join(counts))


if __name__ == "__main__":
    main(sys.argv)
