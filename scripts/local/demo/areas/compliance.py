"""The company's shareholders."""

TABLES = ["shareholders"]


def seed(owner, today):
    owner.upsert("shareholders", [
        {"id": owner.id("shareholders", "owner"), "company_id": owner.company_id, "full_name": "Johan Steyn",
         "id_number": "7805125800083", "percentage": 70, "address": "5 Kloof Nek Road, Cape Town",
         "nationality": "South African", "is_beneficial_owner": True},
        {"id": owner.id("shareholders", "partner"), "company_id": owner.company_id, "full_name": "Nomsa Zulu",
         "id_number": "8411030412081", "percentage": 30, "address": "12 Florida Road, Durban",
         "nationality": "South African", "is_beneficial_owner": True},
    ])
