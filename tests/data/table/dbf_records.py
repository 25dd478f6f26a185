# Reads tables with dbfread, an implementation independent of the station's: for every path
# given on standard input, one line per record that is not marked deleted, in record order
# ("CODE<TAB>STATION<TAB>SEQ", blanks kept), and then "END". It reads up to the end mark, not
# the header's count. Stays running, so that a test pays for starting Python once.
import sys
import dbfread

for line in sys.stdin:
    table = dbfread.DBF(line.rstrip("\n"), encoding="cp874", load=False)
    for record in table:
        print("%s\t%s\t%s" % (record["CODE"], record["STATION"], record["SEQ"]))
    print("END", flush=True)
