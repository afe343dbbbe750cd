"""The local stack's mailbox: what it would have e-mailed, newest first.

    mailbox.py RUN_DIR               lists every message: number, time, sender, kind, address, link
    mailbox.py RUN_DIR --open N      follows message N's verification link; prints a reset link instead

A message keeps the number it got when the mailbox first saw it, so mail arriving between a listing and
an --open never shifts what N names. The identity emulator keeps its verification and reset codes until
they are used, without a time; the backend keeps its own messages in auth.mail_outbox. RUN_DIR/mail/
seen.json keeps every message seen (with the time the mailbox first saw an emulator code), so used ones
stay listed; it holds live links, so it is readable by its owner only.
"""

import datetime
import fcntl
import json
import os
import sys
import urllib.parse

from stack_access import Stack, StackError, fail, http

PROGRAM = "stack mail"

IDENTITY_KINDS = {
    "VERIFY_EMAIL": "verification",
    "PASSWORD_RESET": "password reset",
    "VERIFY_AND_CHANGE_EMAIL": "email change",
    "EMAIL_SIGNIN": "sign-in link",
}


def now_text():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def write_private(path, text):
    temp = path + ".tmp"
    fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temp, path)


def identity_mail(stack):
    """The emulator's live codes, as messages keyed by their code."""
    answer = http("GET", stack.identity_url(f"emulator/v1/projects/{stack.project_id}/oobCodes"))
    if answer.status != 200:
        raise StackError(f"the identity emulator answered {answer.status}: {answer.body[:200]}")
    stamp = now_text()
    return [{
        "key": "identity:" + code.get("oobCode", ""),
        "from": "identity",
        "kind": IDENTITY_KINDS.get(code.get("requestType"), str(code.get("requestType", "?")).lower()),
        "type": code.get("requestType"),
        "email": code.get("email", ""),
        "time": stamp,
        "link": code.get("oobLink", ""),
        "code": code.get("oobCode", ""),
    } for code in (answer.json() or {}).get("oobCodes", [])]


def backend_mail(stack):
    """The backend's outbox, read as the database superuser (the mailbox is a local tool)."""
    rows = stack.psql(
        "select coalesce(json_agg(json_build_object('id', id, 'kind', kind, 'email', email, 'redirect_to',"
        " redirect_to, 'token', token, 'time', to_char(created_at at time zone 'UTC',"
        " 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')) order by id), '[]') from auth.mail_outbox")
    messages = []
    for row in json.loads(rows or "[]"):
        verify_type = "signup" if row["kind"] == "confirmation" else "recovery"
        query = {"token": row["token"], "type": verify_type}
        if row.get("redirect_to"):
            query["redirect_to"] = row["redirect_to"]
        messages.append({
            "key": f"backend:{row['id']}",
            "from": "backend",
            "kind": row["kind"],
            "type": verify_type,
            "email": row["email"],
            "time": row["time"],
            "link": f"{stack.backend_url}/auth/v1/verify?{urllib.parse.urlencode(query)}",
            "code": row["token"],
        })
    return messages


def all_messages(stack):
    """Every message seen so far, each with its lasting number; newest (highest number) first."""
    folder = os.path.join(stack.run, "mail")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    seen_file = os.path.join(folder, "seen.json")
    live_identity = identity_mail(stack)
    outbox = backend_mail(stack)
    # Two listings at once must not hand out one number twice.
    with open(os.path.join(folder, ".lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            with open(seen_file, encoding="utf-8") as f:
                seen = json.load(f)
            seen = [m for m in seen if isinstance(m, dict) and "key" in m and "number" in m] \
                if isinstance(seen, list) else []
        except (OSError, ValueError):
            seen = []
        known = {m.get("key") for m in seen}
        fresh = [m for m in live_identity + outbox if m["key"] not in known]
        if fresh:
            number = max((m.get("number", 0) for m in seen), default=0)
            for message in sorted(fresh, key=lambda m: m["time"]):
                number += 1
                message["number"] = number
                seen.append(message)
            write_private(seen_file, json.dumps(seen))
    live = {m["key"] for m in live_identity}
    for message in seen:
        # A used emulator code is gone from its list; the backend's outbox keeps used ones.
        message["used"] = message["from"] == "identity" and message["key"] not in live
    return sorted(seen, key=lambda m: m["number"], reverse=True)


def list_messages(messages):
    if not messages:
        print("no mail yet")
        return
    for m in messages:
        used = "  (used)" if m["used"] else ""
        print(f"{m['number']:>3}  {m['time']}  {m['from']:<8}  {m['kind']:<14}  {m['email']}{used}")
        print(f"     {m['link']}")


def open_message(stack, message):
    if message["from"] == "identity" and message["used"]:
        raise StackError(f"message {message['kind']} to {message['email']} was used already")
    if message["from"] == "identity":
        if message["type"] == "PASSWORD_RESET":
            print("A password reset: open the link in a browser (add &newPassword=... to set it there),")
            print("or paste it into the app's reset screen:")
            print(message["link"])
            return
        # Followed without the continue page: the emulator applies the code and answers.
        parts = urllib.parse.urlsplit(message["link"])
        query = [(k, v) for k, v in urllib.parse.parse_qsl(parts.query) if k != "continueUrl"]
        link = urllib.parse.urlunsplit(parts._replace(query=urllib.parse.urlencode(query)))
        answer = http("GET", link)
        body = answer.json() if answer.body.startswith("{") else {}
        success = ((body or {}).get("authEmulator") or {}).get("success")
        if answer.status != 200 or not success:
            raise StackError(f"the link was refused ({answer.status}): {answer.body[:300]}")
        print(f"{message['email']}: {success}")
        return
    if message["type"] == "recovery":
        print("A recovery message: open or paste its link:")
        print(message["link"])
        return
    # The backend's confirmation: the same single-use check its verify link runs.
    token = message["code"].replace("'", "''")
    user = stack.psql(f"select auth.verify_email_token('signup', '{token}')::text", role="supabase_auth_admin")
    confirmed = json.loads(user.splitlines()[-1]).get("email_confirmed_at") if user else None
    if not confirmed:
        raise StackError("the confirmation was not applied")
    print(f"{message['email']}: the address is confirmed")


def main(argv):
    if len(argv) < 2:
        fail(PROGRAM, "usage: mailbox.py RUN_DIR [--open N]")
    try:
        stack = Stack(argv[1])
        messages = all_messages(stack)
        if len(argv) == 2:
            list_messages(messages)
            return
        if argv[2] != "--open" or len(argv) != 4 or not argv[3].isdigit():
            fail(PROGRAM, "usage: scripts/stack.sh mail [--open N]")
        number = int(argv[3])
        chosen = [m for m in messages if m["number"] == number]
        if not chosen:
            fail(PROGRAM, f"no message {number}")
        open_message(stack, chosen[0])
    except StackError as error:
        fail(PROGRAM, str(error))


if __name__ == "__main__":
    main(sys.argv)
