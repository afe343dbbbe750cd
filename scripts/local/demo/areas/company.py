"""The company profile and its settings: registration, VAT, address, bank, logo, prefixes, terms."""

from . import logo

TABLES = ["companies", "app_settings"]


def seed(owner, today):
    company = owner.upsert("companies", [{
        "user_id": owner.user_id,
        "name": "Karoo Ridge Trading (Pty) Ltd",
        "trading_name": "Karoo Ridge",
        "registration_number": "2019/482113/07",
        "vat_number": "4870291634",
        "tax_number": "9381726450",
        "is_vat_registered": True,
        "financial_year_end": 2,
        "address": "14 Bree Street",
        "city": "Cape Town",
        "province": "Western Cape",
        "postal_code": "8001",
        "country": "South Africa",
        "email": "accounts@karooridge.co.za",
        "phone": "+27 21 555 0142",
        "website": "https://karooridge.co.za",
        "logo_bytes_base64": logo.png_base64(),
    }], on_conflict="user_id")
    owner.company_id = company[0]["id"]
    owner.upsert("app_settings", [{
        "company_id": owner.company_id,
        "invoice_prefix": "INV-",
        "quote_prefix": "QUO-",
        "payment_terms_days": 30,
        "payment_notes": "Please use the invoice number as the payment reference.",
        "bank_name": "First National Bank",
        "bank_account": "62845519034",
        "bank_branch": "250655",
        "bank_account_type": "Cheque",
        "default_terms": "Payment is due within 30 days of the invoice date. Quotes are valid for 30 days. "
                         "Goods remain the property of Karoo Ridge Trading until paid in full.",
        "include_default_terms": True,
    }], on_conflict="company_id")
