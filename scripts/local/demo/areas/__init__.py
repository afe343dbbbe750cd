"""One module per area of the program, each with `seed(owner, today)` writing that area's demo rows
through the owner's session, and `TABLES`, the tables whose rows it writes (counted after a run).
The company comes first: every other area hangs off it. A new area adds its module here."""

from . import (company, products, clients, projects, deals, tickets, job_cards, sales, expenses, funds, team,
               timesheets, compliance, fleet)

AREAS = [company, products, clients, projects, deals, tickets, job_cards, sales, expenses, funds, team, timesheets,
         compliance, fleet]
