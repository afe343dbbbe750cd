"""The members' clock entries of last month and this month so far, one still open today."""

import datetime

from . import team

TABLES = ["companion_time_entries"]

SAST = datetime.timezone(datetime.timedelta(hours=2))

# member key, clock-in (hour, minute), hours worked, clock-in position
SHIFTS = [
    ("sipho", (7, 30), 9.0, (-26.1952, 28.0340)),
    ("zanele", (8, 0), 8.5, (-26.2041, 28.0473)),
    ("lerato", (7, 45), 8.75, (-26.1076, 28.0567)),
]


def _workdays(first, last):
    day = first
    while day <= last:
        if day.weekday() < 5:
            yield day
        day += datetime.timedelta(days=1)


def seed(owner, today):
    known = {key for key, *_ in team.MEMBERS}
    start = (today.replace(day=1) - datetime.timedelta(days=1)).replace(day=1)
    rows = []
    for day in _workdays(start, today):
        for key, (hour, minute), hours, (lat, lng) in SHIFTS:
            if key not in known:
                continue
            started = datetime.datetime(day.year, day.month, day.day, hour, minute, tzinfo=SAST)
            row = {
                "id": owner.id("companion_time_entries", f"{key}-{day.isoformat()}"),
                "company_id": owner.company_id, "member_id": owner.id("team_members", key),
                "started_at": started.isoformat(), "start_lat": lat, "start_lng": lng,
                "ended_at": None, "duration_seconds": None, "end_lat": None, "end_lng": None,
            }
            if day != today:
                seconds = int(hours * 3600)
                row.update({
                    "ended_at": (started + datetime.timedelta(seconds=seconds)).isoformat(),
                    "duration_seconds": seconds, "end_lat": round(lat + 0.0021, 4), "end_lng": round(lng - 0.0013, 4),
                })
            rows.append(row)
    owner.upsert("companion_time_entries", rows)
