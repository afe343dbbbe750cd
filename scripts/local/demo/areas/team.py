"""Team members with their salaries and pay dates."""

import datetime

TABLES = ["team_members"]

# key, name, e-mail, role, department, salary, joined days ago
MEMBERS = [
    ("lerato", "Lerato Nkosi", "lerato@karooridge.co.za", "admin", "Operations", 32000.0, 1400),
    ("sipho", "Sipho Dlamini", "sipho@karooridge.co.za", "member", "Installations", 24500.0, 900),
    ("anja", "Anja Pretorius", "anja@karooridge.co.za", "accountant", "Finance", 28000.0, 600),
    ("zanele", "Zanele Mahlangu", "zanele@karooridge.co.za", "member", "Support", 19500.0, 150),
]


def seed(owner, today):
    owner.upsert("team_members", [{
        "id": owner.id("team_members", key), "company_id": owner.company_id, "full_name": name,
        "display_name": name.split()[0], "email": email, "role": role, "department": department,
        "phone": f"+27 82 555 {1000 + index:04d}", "salary": salary, "is_active": True,
        "joined_at": (today - datetime.timedelta(days=joined)).isoformat(), "pay_date": 25,
    } for index, (key, name, email, role, department, salary, joined) in enumerate(MEMBERS)])
