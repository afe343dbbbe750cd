"""Signed job cards: some filed under a client project, some in the automatic project of their day."""

import base64
import datetime
import struct
import zlib

from . import projects

TABLES = ["job_cards"]

# key, project key (None: the day's automatic project), worker, work, days ago, start, end, notes, signed
CARDS = [
    ("move-survey", "office-move", "Sipho Dlamini", "Surveyed the new floor and marked 24 desk points.",
     18, "08:00", "12:30", "", True),
    ("move-cabling", "office-move", "Lerato Nkosi", "Pulled Cat6 cabling to the east wing and fitted the rack.",
     6, "07:30", "16:00", "Rack needs a second power feed.", True),
    ("ups-count", "ups-rollout", "Sipho Dlamini", "Counted the critical machines with the office manager.",
     2, "09:00", "11:45", "", False),
    ("callout", None, "Lerato Nkosi", "Call-out: replaced a failed switch at reception.", 1, "13:15", "14:00",
     "", True),
]


def _signature_png(width=320, height=120):
    """A small white PNG with a black zigzag, like a drawn signature."""
    rows = []
    for y in range(height):
        row = bytearray(b"\x00" + b"\xff" * width)
        for x in range(20, width - 20):
            if abs((x // 2) % 40 - 20) + 40 == y or abs((x // 2) % 40 - 20) + 41 == y:
                row[1 + x] = 0
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", raw) + chunk(b"IEND", b"")
    return base64.b64encode(png).decode("ascii")


def seed(owner, today):
    signature = _signature_png()
    rows = []
    for key, project, worker, work, days, start, end, notes, signed in CARDS:
        day = today - datetime.timedelta(days=days)
        if project is None:
            name = f"Job Cards - {day.isoformat()}"
            owner.upsert("projects", [{
                "id": owner.id("projects", f"day/{day.isoformat()}"),
                "company_id": owner.company_id,
                "name": name,
                "description": f"Auto-created from job cards captured on {day.isoformat()}.",
                "status": "active",
                "start_date": day.isoformat(),
            }])
            project_id = owner.id("projects", f"day/{day.isoformat()}")
        else:
            assert any(p[0] == project for p in projects.PROJECTS), project
            project_id = owner.id("projects", project)
        rows.append({
            "id": owner.id("job_cards", key),
            "company_id": owner.company_id,
            "project_id": project_id,
            "worker_name": worker,
            "work_description": work,
            "job_date": day.isoformat(),
            "start_time": start,
            "end_time": end,
            "notes": notes,
            "signature_base64": signature if signed else "",
        })
    owner.upsert("job_cards", rows)
