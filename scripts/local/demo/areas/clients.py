"""Clients and their contact log."""

import datetime

TABLES = ["clients", "client_interactions"]

# key, name, contact, email, phone, street, city, province, postal code, VAT number
CLIENTS = [
    ("protea", "Protea Dental Studio", "Dr Naledi Khumalo", "naledi@proteadental.co.za", "+27 11 555 0190",
     "22 Jan Smuts Avenue", "Johannesburg", "Gauteng", "2196", "4120987654"),
    ("baobab", "Baobab Logistics CC", "Pieter van Wyk", "pieter@baobablogistics.co.za", "+27 12 555 0133",
     "7 Church Street", "Pretoria", "Gauteng", "0002", "4350112233"),
    ("fynbos", "Fynbos Guest House", "Anele Mthembu", "bookings@fynbosgh.co.za", "+27 28 555 0177",
     "3 Main Road", "Hermanus", "Western Cape", "7200", None),
    ("umhlanga", "Umhlanga Surf Supplies", "Kyle Naidoo", "kyle@umhlangasurf.co.za", "+27 31 555 0121",
     "41 Lighthouse Road", "Umhlanga", "KwaZulu-Natal", "4319", "4780345612"),
    ("karoo", "Karoo Farm Co-op", "Marietjie Botha", "admin@karoocoop.co.za", "+27 23 555 0150",
     "1 Voortrekker Street", "Beaufort West", "Western Cape", "6970", "4901234567"),
    ("ubuntu", "Ubuntu Legal Associates", "Thabo Mokoena", "thabo@ubuntulegal.co.za", "+27 21 555 0166",
     "90 Long Street", "Cape Town", "Western Cape", "8001", "4456789012"),
    ("jacaranda", "Jacaranda Bakery", "Lindiwe Sithole", "orders@jacarandabakery.co.za", "+27 12 555 0188",
     "15 Duncan Street", "Pretoria", "Gauteng", "0181", None),
    ("aloe", "Aloe Ridge Vets", "Dr Hennie Coetzee", "reception@aloeridgevets.co.za", "+27 41 555 0109",
     "8 Cape Road", "Gqeberha", "Eastern Cape", "6001", None),
]
# Clients without work yet; the rest are active.
STATUSES = {"jacaranda": "lead", "aloe": "prospect"}

# client key, days ago, type, summary
INTERACTIONS = [
    ("protea", 200, "meeting", "Site visit: network and front-desk computers"),
    ("protea", 40, "call", "Asked about the support contract renewal"),
    ("baobab", 150, "email", "Sent the fleet tracking proposal"),
    ("baobab", 12, "call", "Follow-up on the overdue invoice"),
    ("fynbos", 95, "meeting", "Booking system and Wi-Fi walkthrough"),
    ("umhlanga", 60, "note", "Prefers quotes by e-mail, pays by EFT"),
    ("karoo", 30, "call", "Wants UPS units before the winter load shedding"),
    ("ubuntu", 5, "email", "Sent the draft quote for the office move"),
    ("jacaranda", 8, "call", "Asked for a price on a till and card machine set-up"),
    ("aloe", 16, "meeting", "First meeting: network for the new surgery"),
]


def seed(owner, today):
    owner.upsert("clients", [{
        "id": owner.id("clients", key),
        "company_id": owner.company_id,
        "name": name,
        "contact_person": contact,
        "email": email,
        "phone": phone,
        "address": street,
        "city": city,
        "province": province,
        "postal_code": postal,
        "vat_number": vat,
        "status": STATUSES.get(key, "active"),
    } for key, name, contact, email, phone, street, city, province, postal, vat in CLIENTS])
    owner.upsert("client_interactions", [{
        "id": owner.id("client_interactions", f"{key}/{days}"),
        "client_id": owner.id("clients", key),
        "type": kind,
        "summary": summary,
        "date": datetime.datetime.combine(today - datetime.timedelta(days=days), datetime.time(10, 0)).isoformat()
                + "+02:00",
    } for key, days, kind, summary in INTERACTIONS])


def by_key(key):
    return next(c for c in CLIENTS if c[0] == key)


def address_of(client):
    return f"{client[5]}, {client[6]}, {client[8]}"
