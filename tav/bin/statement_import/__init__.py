"""The statement importer behind import_statements.py (see it for the command lines), a module per job:

  statement   the statement as read: its rows as columns (Table), what it says of itself (Facts), and what the
              readers note of its amounts
  encodings   a file's bytes as text: by its byte-order mark, as UTF-8, or in the code page that reads cleanest
  cells       what one cell holds: an amount as banks print it, a day
  ofx         reading OFX, QFX and QBO files
  columns     what a CSV header and its columns say: the roles, the payee's column, day-first dates
  evidence    a delimited file's candidate readings weighed against its cells: balances, then shapes, then words
  delimited   reading CSV and TSV files a cell at a time, or a column at a time when every row is plain
  stated      what the lines around a delimited table state: its period, its day, the years, its totals
  plain_body  reading a CSV body without quotes a slice of lines at a time
  text        what a statement's lines outside its table say of it, how amounts are written, a PDF's readings
  layout      reading a printed statement's lines: each number by the column it stands in, balance lines as facts
  facts       what a file says of itself in its heading: its account's name and number, a card, a balance
  checks      leaving out rows that cannot be real, the signs, the balance check, the account chosen and kind guessed
  keys        the rows' keys
  ledger      what the ledger holds already, and writing the new rows
  reading     a dry run's rows and keys, kept for the import that follows it
  importer    one import, from the file to its reply
  commands    the command line, and the commands that list and remove statements and save a balance

Nothing is loaded here: a run loads the modules its command needs.
"""
