"""The company's shareholders and the compliance documents of its vault, with their stored files."""

import urllib.error
import urllib.parse
import urllib.request

from stack_access import StackError

TABLES = ["shareholders", "documents"]

BUCKET = "compliance-docs"


def _pdf(title):
    """A one-page PDF showing the title, small enough to build by hand."""
    text = title.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
    stream = f"BT /F1 18 Tf 72 760 Td ({text}) Tj ET".encode("latin-1")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length " + str(len(stream)).encode() + b" >>\nstream\n" + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n".encode() + body + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    out += b"".join(f"{offset:010d} 00000 n \n".encode() for offset in offsets)
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    return bytes(out)


def _store(owner, path, data):
    """Writes the object through the owner's session, over the one a former run left."""
    url = f"{owner.base}/storage/v1/object/{BUCKET}/{urllib.parse.quote(path)}"
    headers = {"apikey": owner.stack.anon_key, "Authorization": f"Bearer {owner.token}",
               "Content-Type": "application/pdf", "x-upsert": "true"}
    request = urllib.request.Request(url, data=data, method="POST", headers=headers)
    try:
        with urllib.request.urlopen(request, timeout=30) as answer:
            answer.read()
    except urllib.error.HTTPError as error:
        raise StackError(f"storage: could not store {path} ({error.code}): "
                         f"{error.read().decode('utf-8', 'replace')[:200]}") from None


def seed(owner, today):
    owner.upsert("shareholders", [
        {"id": owner.id("shareholders", "owner"), "company_id": owner.company_id, "full_name": "Johan Steyn",
         "id_number": "7805125800083", "percentage": 70, "address": "5 Kloof Nek Road, Cape Town",
         "nationality": "South African", "is_beneficial_owner": True},
        {"id": owner.id("shareholders", "partner"), "company_id": owner.company_id, "full_name": "Nomsa Zulu",
         "id_number": "8411030412081", "percentage": 30, "address": "12 Florida Road, Durban",
         "nationality": "South African", "is_beneficial_owner": True},
    ])
    vault = [
        ("tax-clearance", "Tax Clearance Certificate 2025", "tax_clearance", "tax-clearance-2025.pdf"),
        ("bbbee", "B-BBEE Affidavit", "bbbee", "bbbee-affidavit.pdf"),
        ("cipc", "CIPC Registration Certificate", "cipc", "cor14-3.pdf"),
        ("director-id", "Director ID - Johan Steyn", "id_document", "id-johan-steyn.pdf"),
        ("good-standing", "Letter of Good Standing (COIDA)", "letter_of_good_standing", None),
    ]
    rows = []
    for key, name, category, file_name in vault:
        row_id = owner.id("documents", key)
        row = {"id": row_id, "company_id": owner.company_id, "name": name, "category": category,
               "storage_path": f"manual/{key}", "size_bytes": 0}
        if file_name:
            data = _pdf(name)
            row["storage_path"] = f"{owner.company_id}/{row_id}-{file_name}"
            row["size_bytes"] = len(data)
            _store(owner, row["storage_path"], data)
        rows.append(row)
    owner.upsert("documents", rows)
