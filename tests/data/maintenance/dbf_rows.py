# Reads one table with dbfread, a reader independent of the station's, and prints every record
# that is not marked deleted, in file order: its values joined by "|" (texts without trailing
# blanks, dates as YYYY-MM-DD, empty dates and numbers as nothing).
import sys
import dbfread

for record in dbfread.DBF(sys.argv[1], encoding="cp874", load=False):
    values = []
    for value in record.values():
        if value is None:
            values.append("")
        elif isinstance(value, str):
            values.append(value.rstrip())
        else:
            values.append(str(value))
    print("|".join(values))
