"""Running costs over the last twelve months."""

import datetime

TABLES = ["expenses"]

# category, description, amount (VAT inclusive), VAT claimable
MONTHLY = [
    ("office", "Office rent", 12500.0, True),
    ("utilities", "Electricity and water", 2350.0, True),
    ("software", "Accounting and e-mail subscriptions", 890.0, True),
]
OCCASIONAL = [
    (300, "equipment", "Label printer", 3299.0, True),
    (240, "travel", "Flights to Durban for Umhlanga Surf", 4180.0, False),
    (185, "marketing", "Facebook adverts", 1500.0, False),
    (120, "professional", "Annual accounting fee", 9500.0, True),
    (75, "meals", "Client lunch, Protea Dental", 860.0, False),
    (33, "travel", "Fuel, Karoo site visits", 1420.0, False),
    (9, "other", "Courier fees", 340.0, True),
]


def _row(owner, key, day, category, description, amount, claimable):
    return {"id": owner.id("expenses", key), "company_id": owner.company_id, "category": category,
            "description": description, "amount": amount, "vat_claimable": claimable,
            "vat_amount": round(amount * 15 / 115, 2) if claimable else 0, "date": day.isoformat()}


def _month_start(today, back):
    year, month = today.year, today.month - back
    while month <= 0:
        year, month = year - 1, month + 12
    return datetime.date(year, month, 1)


def seed(owner, today):
    rows = []
    for month in range(12):
        first = _month_start(today, month)
        for index, (category, description, amount, claimable) in enumerate(MONTHLY):
            rows.append(_row(owner, f"monthly/{month}/{index}", first, category, description, amount, claimable))
    for days, category, description, amount, claimable in OCCASIONAL:
        rows.append(_row(owner, f"once/{days}", today - datetime.timedelta(days=days), category, description, amount,
                         claimable))
    owner.upsert("expenses", rows)
