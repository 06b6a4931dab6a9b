"""The test service's fixture pages: one "<site_no>.rdb" file per gage with its whole record,
and the changes a record goes through over time (days approved, days added) as the control
endpoint asks for them. Both interfaces of the service answer from these."""

import datetime
import re

DATE_RE = re.compile(r"^\d{4}-\d{2}-\d{2}$")
SITE_RE = re.compile(r"^[A-Za-z0-9]{1,32}$")
NUMBER_RE = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$")


class Page:
    """One fixture page split into its head (comments, header, format) and data lines."""

    def __init__(self, text):
        lines = text.replace("\r\n", "\n").split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        i = 0
        while i < len(lines) and lines[i].startswith("#"):
            i += 1
        self.head = lines[: i + 2]
        self.data = lines[i + 2:]

    def answer(self, begin, end):
        kept = [line for line in self.data if begin <= date_of(line) <= end]
        return "".join(line + "\n" for line in self.head + kept).encode("utf-8")


def revised(value):
    try:
        return f"{round(float(value) * 1.1, 2):g}"
    except ValueError:
        return value  # a word such as "Ice" stays


def approve(line, until):
    cols = line.split("\t")
    if len(cols) >= 5 and cols[4].startswith("P") and cols[2] <= until:
        cols[3] = revised(cols[3])
        cols[4] = "A" + cols[4][1:]
    return "\t".join(cols)


def added_days(data, count, site):
    cols = data[-1].split("\t") if data else ["USGS", site, "1999-12-31", "100"]
    agency, last, value = cols[0], datetime.date.fromisoformat(cols[2][:10]), cols[3]
    return [f"{agency}\t{site}\t{last + datetime.timedelta(days=k)}\t{value}\tP" for k in range(1, count + 1)]


class Changes:
    """One change of a record: days approved up to a date, days added at the end."""

    def __init__(self, approve_until, add, site):
        self.approve_until, self.add, self.site = approve_until, add, site

    def apply(self, page, site):
        if self.site and self.site != site:
            return page
        data = page.data
        if self.approve_until:
            data = [approve(line, self.approve_until) for line in data]
        if self.add:
            data = data + added_days(data, self.add, site)
        changed = Page("")
        changed.head, changed.data = page.head, data
        return changed


def date_of(line):
    cols = line.split("\t")
    return cols[2] if len(cols) > 2 else ""
