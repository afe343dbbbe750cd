"""The product and service catalogue."""

TABLES = ["products"]

# key, name, category, unit, price, stock (none for services)
CATALOGUE = [
    ("consult", "Business consulting", "Services", "hour", 850.0, None),
    ("install", "On-site installation", "Services", "hour", 650.0, None),
    ("design", "Website design", "Services", "each", 12500.0, None),
    ("hosting", "Website hosting (monthly)", "Services", "month", 349.0, None),
    ("support", "Support contract (monthly)", "Services", "month", 1850.0, None),
    ("laptop", "Laptop 14\" i5 16 GB", "Hardware", "each", 14999.0, 8),
    ("monitor", "Monitor 27\" QHD", "Hardware", "each", 4299.0, 15),
    ("router", "Wi-Fi 6 router", "Hardware", "each", 1899.0, 22),
    ("ups", "UPS 1 kVA (load shedding)", "Hardware", "each", 3450.0, 11),
    ("cable", "Network cable Cat6", "Hardware", "m", 12.5, 480),
    ("office365", "Office licence (annual)", "Software", "each", 1599.0, None),
    ("antivirus", "Antivirus licence (annual)", "Software", "each", 429.0, None),
]


def by_key(key):
    return next(item for item in CATALOGUE if item[0] == key)


def seed(owner, today):
    owner.upsert("products", [{
        "id": owner.id("products", key),
        "company_id": owner.company_id,
        "name": name,
        "description": f"{name} from our {category.lower()} range",
        "sku": f"KR-{index + 1:03d}",
        "unit_price": price,
        "unit": unit,
        "vat_rate": 0.15,
        "category": category,
        "stock_quantity": stock,
        "is_active": True,
    } for index, (key, name, category, unit, price, stock) in enumerate(CATALOGUE)])
