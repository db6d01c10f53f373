#!/usr/bin/env python3
"""Writes ZEMORES1 (names) and ZEMORES2 (values in ohms): the E24 series from 1 ohm, 24 values a
decade, 217 entries (nine decades, 1 ohm to 1000 megohm), one item a line. Run once; the outputs
are kept in the repository."""
from decimal import Decimal

E24 = ["1.0", "1.1", "1.2", "1.3", "1.5", "1.6", "1.8", "2.0", "2.2", "2.4", "2.7", "3.0",
       "3.3", "3.6", "3.9", "4.3", "4.7", "5.1", "5.6", "6.2", "6.8", "7.5", "8.2", "9.1"]


def name(value: Decimal) -> str:
    """The usual resistor code: 4R7, 47R, 470R, 4K7, 47K, 470K, 4M7, 10M, 1G0."""
    for unit, scale in (("G", Decimal(10**9)), ("M", Decimal(10**6)), ("K", Decimal(1000)), ("R", Decimal(1))):
        if value >= scale:
            v = value / scale
            if v < 10:  # one digit before the letter, one after
                whole, tenth = divmod(int(v * 10), 10)
                return f"{whole}{unit}{tenth}"
            return f"{int(v)}{unit}"
    raise ValueError(value)


def plain(value: Decimal) -> str:
    return format(value.normalize(), "f")


values = [Decimal(m) * Decimal(10) ** decade for decade in range(9) for m in E24] + [Decimal(10**9)]
assert len(values) == 217
with open("ZEMORES1", "w") as f:
    f.writelines(name(v) + "\n" for v in values)
with open("ZEMORES2", "w") as f:
    f.writelines(plain(v) + "\n" for v in values)
