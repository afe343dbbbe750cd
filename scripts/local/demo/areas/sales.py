"""Quotes and invoices over the last twelve months, in every status, with their payments. Documents go
through the save procedures the app uses, and payments through record_invoice_payment."""

import datetime

from . import clients, products

TABLES = ["quotes", "quote_items", "invoices", "invoice_items"]

VAT = 0.15

# Line sets: (product key, quantity)
LINES = [
    [("consult", 6), ("install", 4)],
    [("laptop", 2), ("office365", 2), ("antivirus", 2)],
    [("monitor", 3), ("cable", 40), ("install", 2)],
    [("design", 1), ("hosting", 12)],
    [("ups", 4), ("install", 3)],
    [("support", 3), ("router", 1)],
]

# Invoices, oldest first: (days ago, client, line set, status, share paid). "overdue" ones are due in
# the past and unpaid; "partly_paid" carry a part payment; drafts and sent ones are recent.
INVOICES = [
    (350, "protea", 0, "paid", 1.0), (330, "baobab", 1, "paid", 1.0), (305, "fynbos", 3, "paid", 1.0),
    (280, "umhlanga", 2, "paid", 1.0), (250, "karoo", 4, "paid", 1.0), (225, "ubuntu", 5, "paid", 1.0),
    (200, "protea", 5, "paid", 1.0), (175, "baobab", 2, "partly_paid", 0.5), (150, "fynbos", 0, "paid", 1.0),
    (130, "umhlanga", 1, "cancelled", 0.0), (110, "karoo", 2, "paid", 1.0), (95, "baobab", 4, "overdue", 0.0),
    (80, "ubuntu", 0, "partly_paid", 0.3), (65, "protea", 3, "overdue", 0.0), (50, "fynbos", 5, "paid", 1.0),
    (38, "umhlanga", 4, "partly_paid", 0.6), (25, "karoo", 1, "sent", 0.0), (14, "ubuntu", 2, "sent", 0.0),
    (6, "baobab", 0, "draft", 0.0), (2, "protea", 1, "draft", 0.0),
]

# Quotes: (days ago, client, line set, status). "invoiced" ones are converted: an invoice follows them.
QUOTES = [
    (340, "protea", 0, "invoiced"), (260, "karoo", 4, "invoiced"), (190, "fynbos", 3, "declined"),
    (120, "karoo", 2, "invoiced"), (70, "protea", 3, "accepted"), (45, "umhlanga", 4, "invoiced"),
    (20, "ubuntu", 2, "sent"), (4, "ubuntu", 5, "draft"),
]


def _moment(day, hour=9):
    return datetime.datetime.combine(day, datetime.time(hour, 30)).isoformat() + "+02:00"


def _items(owner, kind, key, line_set):
    rows = []
    for index, (product, quantity) in enumerate(LINES[line_set]):
        _, name, _, unit, price, _ = products.by_key(product)
        rows.append({"id": owner.id(kind, f"{key}/{index}"), "description": name, "quantity": quantity,
                     "unit_price": price, "vat_rate": VAT, "unit": unit})
    subtotal = sum(row["quantity"] * row["unit_price"] for row in rows)
    return rows, subtotal


def _client_fields(client_key):
    client = clients.by_key(client_key)
    return {"client_name": client[1], "client_email": client[3], "client_address": clients.address_of(client),
            "client_vat_number": client[9]}


def _number(prefix, day, sequence):
    return f"{prefix}{day.year}-{sequence:04d}"


def seed(owner, today):
    # A converted quote's invoice is the first invoice of the same client at or after it.
    quote_of_invoice = {}
    for q_index, (q_days, q_client, _, q_status) in enumerate(QUOTES):
        day = today - datetime.timedelta(days=q_days)
        items, subtotal = _items(owner, "quote_items", q_index, QUOTES[q_index][2])
        quote = {"id": owner.id("quotes", q_index), "company_id": owner.company_id,
                 "quote_number": _number("QUO-", day, q_index + 1), "status": q_status,
                 "subtotal": subtotal, "vat_amount": subtotal * VAT, "total": subtotal * (1 + VAT),
                 "valid_until": (day + datetime.timedelta(days=30)).isoformat(), "created_at": _moment(day),
                 "notes": "Prices include delivery within the metro.", **_client_fields(q_client)}
        owner.rpc("save_quote", {"p_quote": quote, "p_items": items})
        if q_status == "invoiced":
            for i_index, (i_days, i_client, _, _, _) in enumerate(INVOICES):
                if i_client == q_client and i_days <= q_days and i_index not in quote_of_invoice:
                    quote_of_invoice[i_index] = owner.id("quotes", q_index)
                    break

    for index, (days, client_key, line_set, status, share) in enumerate(INVOICES):
        day = today - datetime.timedelta(days=days)
        items, subtotal = _items(owner, "invoice_items", index, line_set)
        total = subtotal * (1 + VAT)
        invoice = {"id": owner.id("invoices", index), "company_id": owner.company_id,
                   "invoice_number": _number("INV-", day, index + 1), "status": status,
                   "subtotal": subtotal, "vat_amount": subtotal * VAT, "total": total,
                   "due_date": (day + datetime.timedelta(days=30)).isoformat(), "created_at": _moment(day),
                   "quote_id": quote_of_invoice.get(index), "payment_method": "eft",
                   # Payments are recorded afresh below, so a second run ends with the same amounts.
                   "amount_paid": 0, "paid_at": None,
                   "notes": "Thank you for your business.", **_client_fields(client_key)}
        owner.rpc("save_invoice", {"p_invoice": invoice, "p_items": items})
        if share > 0:
            paid_on = day + datetime.timedelta(days=min(25, max(days - 1, 0)))
            owner.rpc("record_invoice_payment", {"p_invoice_id": invoice["id"], "p_amount": total if share >= 1 else round(total * share, 2),
                                                 "p_payment_method": "eft", "p_paid_at": _moment(paid_on, 14)})
