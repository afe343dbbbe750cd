"""Numbered support tickets in every status and priority."""

import datetime

from . import clients

TABLES = ["tickets"]

# client key (or None), subject, description, status, priority, opened days and hours ago
TICKETS = [
    ("protea", "Front-desk printer jams", "Jams on every second page since the toner change.", "closed", "low", 60, 3),
    ("baobab", "Tracking app will not sign in", "Drivers see 'session expired' after the update.", "resolved",
     "high", 41, 5),
    ("fynbos", "Booking form e-mails not arriving", None, "resolved", "urgent", 33, 2),
    (None, "Walk-in: laptop will not charge", "Customer left the charger; test with a spare.", "closed", "medium", 25,
     6),
    ("umhlanga", "Card machine drops Wi-Fi", "Drops out a few times a day at the till.", "in_progress", "high", 9, 4),
    ("karoo", "UPS beeps during load shedding", None, "in_progress", "medium", 6, 1),
    ("ubuntu", "New starter needs a mailbox", "Start date next Monday.", "open", "low", 3, 7),
    ("jacaranda", "Till prints blank slips", "Paper roll replaced, still blank.", "open", "urgent", 1, 2),
    (None, "Website contact form spam", None, "open", "medium", 0, 3),
]


def seed(owner, today):
    now = datetime.datetime.combine(today, datetime.time(15, 0))
    owner.upsert("tickets", [{
        "id": owner.id("tickets", f"TK-{number:04d}"),
        "company_id": owner.company_id,
        "ticket_number": f"TK-{number:04d}",
        "client_id": owner.id("clients", client) if client else None,
        "client_name": clients.by_key(client)[1] if client else None,
        "subject": subject,
        "description": description,
        "status": status,
        "priority": priority,
        "created_at": (now - datetime.timedelta(days=days, hours=hours)).isoformat() + "+02:00",
    } for number, (client, subject, description, status, priority, days, hours) in enumerate(TICKETS, start=1)])
