"""Projects for clients, each with its tasks."""

import datetime

from . import clients

TABLES = ["projects", "tasks"]

# key, client, name, status, started days ago, due in days, budget, tasks (title, status, priority)
PROJECTS = [
    ("office-move", "ubuntu", "Office move and network", "active", 20, 25, 85000.0, [
        ("Survey the new floor", "done", "high"),
        ("Order cabling and racks", "in_progress", "high"),
        ("Move the server", "todo", "urgent"),
        ("Test every desk point", "todo", "medium"),
    ]),
    ("website", "fynbos", "Guest house website", "completed", 120, -60, 18500.0, [
        ("Photos and copy", "done", "medium"),
        ("Booking form", "done", "high"),
        ("Go live", "done", "high"),
    ]),
    ("ups-rollout", "karoo", "UPS roll-out", "planning", 3, 45, 42000.0, [
        ("Count the critical machines", "in_progress", "medium"),
        ("Quote the UPS units", "review", "medium"),
    ]),
]


def seed(owner, today):
    owner.upsert("projects", [{
        "id": owner.id("projects", key),
        "company_id": owner.company_id,
        "client_id": owner.id("clients", client),
        "client_name": clients.by_key(client)[1],
        "name": name,
        "description": f"{name} for {clients.by_key(client)[1]}",
        "status": status,
        "start_date": (today - datetime.timedelta(days=started)).isoformat(),
        "due_date": (today + datetime.timedelta(days=due)).isoformat(),
        "budget": budget,
    } for key, client, name, status, started, due, budget, _ in PROJECTS])
    owner.upsert("tasks", [{
        "id": owner.id("tasks", f"{key}/{index}"),
        "project_id": owner.id("projects", key),
        "title": title,
        "status": status,
        "priority": priority,
        "assigned_to": "Sipho Dlamini" if index % 2 else "Lerato Nkosi",
        "due_date": (today + datetime.timedelta(days=due - 5 * (len(tasks) - index))).isoformat(),
        "completed_at": (datetime.datetime.combine(today - datetime.timedelta(days=started - 3 * index),
                                                   datetime.time(16, 0)).isoformat() + "+02:00")
                        if status == "done" else None,
    } for key, _, _, _, started, due, _, tasks in PROJECTS for index, (title, status, priority) in enumerate(tasks)])
