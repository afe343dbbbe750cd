"""The demo owner: a verified identity account and a backend account under one address and password,
and the owner's signed-in backend session that every area writes through."""

import os
import secrets
import uuid

from stack_access import StackError, http

EMAIL = "demo@example.com"
# Ids of the demo rows are derived from the owner, the area and a key of the area's own, so a
# second run writes the same rows again instead of adding new ones.
_ID_SPACE = uuid.UUID("5b0f3c1e-8e2a-4d6b-9a51-3f6c2d7e9b10")


def demo_password(stack):
    path = os.path.join(stack.secrets, "demo_password")
    try:
        with open(path, encoding="utf-8") as f:
            password = f.read().strip()
        if password:
            return password, path
    except FileNotFoundError:
        pass
    password = "Demo-" + secrets.token_urlsafe(12)
    os.makedirs(stack.secrets, mode=0o700, exist_ok=True)
    fd = os.open(path + ".tmp", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(password)
    os.replace(path + ".tmp", path)
    return password, path


def _identity_error(answer):
    body = answer.json() if answer.body.startswith("{") else None
    return ((body or {}).get("error") or {}).get("message", answer.body[:200])


def verified_identity_account(stack, password):
    """Creates the identity account, or brings back its password, and marks the address verified."""
    key = f"?key={stack.identity_api_key}"
    idt = stack.identity_url("identitytoolkit.googleapis.com/v1")
    admin = {"Authorization": "Bearer owner"}
    credentials = {"email": EMAIL, "password": password, "returnSecureToken": True}
    answer = http("POST", f"{idt}/accounts:signUp{key}", credentials)
    if answer.status == 200:
        local_id = answer.json()["localId"]
    elif _identity_error(answer).startswith("EMAIL_EXISTS"):
        found = http("POST", f"{idt}/accounts:lookup{key}", {"email": [EMAIL]}, admin)
        users = (found.json() or {}).get("users") or []
        if found.status != 200 or not users:
            raise StackError(f"identity: could not look up {EMAIL}: {found.body[:200]}")
        local_id = users[0]["localId"]
    else:
        raise StackError(f"identity: sign-up failed: {_identity_error(answer)}")
    update = {"localId": local_id, "emailVerified": True, "password": password}
    answer = http("POST", f"{idt}/accounts:update{key}", update, admin)
    if answer.status != 200:
        raise StackError(f"identity: could not verify {EMAIL}: {_identity_error(answer)}")
    return local_id


class Owner:
    """The owner's backend session: REST and RPC calls under row-level security."""

    def __init__(self, stack, password):
        self.stack = stack
        self.base = stack.backend_url
        session = self._sign_in(password)
        self.token = session["access_token"]
        self.user_id = session["user"]["id"]
        self.company_id = None

    def _auth(self, path, body):
        return http("POST", f"{self.base}/auth/v1/{path}", body, {"apikey": self.stack.anon_key})

    def _sign_in(self, password):
        credentials = {"email": EMAIL, "password": password}
        answer = self._auth("token?grant_type=password", credentials)
        if answer.status == 200:
            return answer.json()
        signup = self._auth("signup", credentials)
        body = signup.json() if signup.body.startswith("{") else {}
        if signup.status == 200 and (body or {}).get("access_token"):
            return body
        if signup.status == 200:
            raise StackError("backend: the new account waits for its confirmation; start the stack with "
                             "KESTREL_AUTH_AUTOCONFIRM=true, or confirm it with scripts/stack.sh mail --open N")
        raise StackError(f"backend: could not sign {EMAIL} in ({answer.status}: {answer.body[:200]}), "
                         f"nor sign up ({signup.status}: {signup.body[:200]})")

    def id(self, area, key):
        return str(uuid.uuid5(_ID_SPACE, f"{self.user_id}/{area}/{key}"))

    def _headers(self, prefer=None):
        headers = {"apikey": self.stack.anon_key, "Authorization": f"Bearer {self.token}"}
        if prefer:
            headers["Prefer"] = prefer
        return headers

    def upsert(self, table, rows, on_conflict="id"):
        """Writes the rows, or merges them into the stored rows with the same key; answers them."""
        if not rows:
            return []
        answer = http("POST", f"{self.base}/rest/v1/{table}?on_conflict={on_conflict}", rows,
                      self._headers("resolution=merge-duplicates,return=representation"))
        if answer.status not in (200, 201):
            raise StackError(f"{table}: the backend refused the rows ({answer.status}): {answer.body[:300]}")
        return answer.json() or []

    def rpc(self, name, args):
        answer = http("POST", f"{self.base}/rest/v1/rpc/{name}", args, self._headers())
        if answer.status not in (200, 204):
            raise StackError(f"{name}: the backend refused it ({answer.status}): {answer.body[:300]}")
        return answer.json() if answer.body else None

    def count(self, table):
        answer = http("GET", f"{self.base}/rest/v1/{table}?select=id", None, self._headers())
        if answer.status != 200:
            raise StackError(f"{table}: could not count ({answer.status}): {answer.body[:200]}")
        return len(answer.json() or [])
