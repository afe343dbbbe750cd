"""The company's funds: the opening balance and the cash deposited since."""

TABLES = []


def seed(owner, today):
    # Set outright (not through add_cash_deposit), so a second run leaves the same figures.
    owner.upsert("app_settings", [{"company_id": owner.company_id, "starting_balance": 45000,
                                   "cash_deposit": 12500, "initial_balance_locked": True}], on_conflict="company_id")
