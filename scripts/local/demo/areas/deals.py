"""Deals across the six pipeline stages, some for saved clients and some typed in."""

import datetime

from . import clients

TABLES = ["deals"]

# key, client key (or None), typed client name, title, value, stage, probability, created days ago,
# closes in days (or None), notes
DEALS = [
    ("aloe-network", "aloe", None, "Surgery network and Wi-Fi", 38500.0, "lead", 10, 2, 60,
     "First meeting went well; needs a site survey."),
    ("jacaranda-till", "jacaranda", None, "Till and card machine set-up", 14950.0, "lead", 20, 6, None, None),
    ("stellenbosch-cctv", None, "Stellenbosch Wine Cellars", "CCTV for the tasting room", 27800.0, "qualified", 35,
     9, 45, "Budget approved by the owner, wants two options."),
    ("protea-renewal", "protea", None, "Support contract renewal 2027", 54000.0, "qualified", 45, 15, 30, None),
    ("baobab-tracking", "baobab", None, "Fleet tracking for 12 trucks", 96000.0, "proposal", 55, 20, 21,
     "Proposal sent; comparing with a competitor."),
    ("umhlanga-pos", "umhlanga", None, "Second shop point of sale", 22500.0, "proposal", 60, 11, 14, None),
    ("karoo-solar", "karoo", None, "Solar back-up for the co-op office", 145000.0, "negotiation", 75, 34, 10,
     "Asking for 5% off for a 50% deposit."),
    ("ubuntu-move", "ubuntu", None, "Office move phase two", 48000.0, "negotiation", 80, 18, 7, None),
    ("fynbos-website", "fynbos", None, "Guest house website", 18500.0, "won", 100, 130, None,
     "Became the website project."),
    ("durban-laptops", None, "Morningside Accountants", "Twelve laptops and set-up", 212000.0, "won", 100, 70, None,
     None),
    ("kzn-printers", None, "Midlands Print Co", "Managed printing contract", 31000.0, "lost", 0, 90, None,
     "Went with their existing supplier."),
]


def seed(owner, today):
    now = datetime.datetime.combine(today, datetime.time(9, 0))
    owner.upsert("deals", [{
        "id": owner.id("deals", key),
        "company_id": owner.company_id,
        "client_id": owner.id("clients", client) if client else None,
        "client_name": clients.by_key(client)[1] if client else typed,
        "title": title,
        "value": value,
        "stage": stage,
        "probability": probability,
        "expected_close_date": (today + datetime.timedelta(days=closes)).isoformat() if closes is not None else None,
        "notes": notes,
        "created_at": (now - datetime.timedelta(days=days)).isoformat() + "+02:00",
    } for key, client, typed, title, value, stage, probability, days, closes, notes in DEALS])
