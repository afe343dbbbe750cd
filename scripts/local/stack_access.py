"""What the local-stack helpers share: the run folder's settings, HTTP calls and psql as superuser."""

import json
import os
import shutil
import subprocess
import sys
import urllib.error
import urllib.request


class StackError(Exception):
    pass


class Stack:
    def __init__(self, run_dir):
        self.run = run_dir
        self.secrets = os.path.join(run_dir, "secrets")
        env_file = os.path.join(run_dir, "stack.env")
        if not os.path.isfile(env_file):
            raise StackError(f"no stack in {run_dir}: run scripts/stack.sh start first")
        self.env = {}
        with open(env_file, encoding="utf-8") as f:
            for line in f:
                key, sep, value = line.rstrip("\n").partition("=")
                if sep:
                    self.env[key] = value
        self.backend_url = self.env["KESTREL_BACKEND_URL"]
        self.anon_key = self.env["KESTREL_ANON_KEY"]
        self.identity_host = self.env["KESTREL_IDENTITY_EMULATOR_HOST"]
        self.identity_api_key = self.env["KESTREL_IDENTITY_API_KEY"]
        self.project_id = self.env["KESTREL_IDENTITY_PROJECT_ID"]

    # --- HTTP --------------------------------------------------------------------------------

    def identity_url(self, path):
        return f"http://{self.identity_host}/{path.lstrip('/')}"

    def psql(self, sql, role=None):
        """Runs one statement as the database superuser; answers its single text value."""
        psql = os.environ.get("KESTREL_PSQL") or shutil.which("psql") or "/usr/lib/postgresql/15/bin/psql"
        env = dict(os.environ, PGPASSFILE=os.path.join(self.secrets, "pgpass_superuser"),
                   PGCONNECT_TIMEOUT="10", PGOPTIONS="-c client_min_messages=warning")
        script = (f"set role {role};\n" if role else "") + sql + "\n"
        done = subprocess.run(
            [psql, "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", self.env["KESTREL_PG_SOCKET_DIR"],
             "-p", self.env["KESTREL_PG_PORT"], "-U", "postgres", "-d", "kestrel"],
            input=script, capture_output=True, text=True, env=env)
        if done.returncode != 0:
            raise StackError(f"psql: {done.stderr.strip()}")
        return done.stdout.strip()


class HttpAnswer:
    def __init__(self, status, body, headers):
        self.status = status
        self.body = body
        self.headers = headers

    def json(self):
        return json.loads(self.body) if self.body else None


class _NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


_opener = urllib.request.build_opener(_NoRedirect, urllib.request.ProxyHandler({}))


def http(method, url, body=None, headers=None, timeout=30):
    """One request, without proxies or redirects; every status comes back as an answer."""
    data = None
    headers = dict(headers or {})
    if body is not None:
        data = json.dumps(body).encode("utf-8")
        headers.setdefault("Content-Type", "application/json")
    request = urllib.request.Request(url, data=data, method=method, headers=headers)
    try:
        with _opener.open(request, timeout=timeout) as answer:
            return HttpAnswer(answer.status, answer.read().decode("utf-8"), dict(answer.headers))
    except urllib.error.HTTPError as error:
        return HttpAnswer(error.code, error.read().decode("utf-8", "replace"), dict(error.headers))
    except urllib.error.URLError as error:
        raise StackError(f"{method} {url}: {error.reason}") from None


def fail(program, message):
    print(f"{program}: {message}", file=sys.stderr)
    sys.exit(1)
