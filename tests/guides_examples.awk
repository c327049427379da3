# Reads one user guide and writes a line of shell for each example in it,
# for guides_test.sh to run. Run with LC_ALL=C, so that every byte is one
# character, and with -v guide=NAME, the name shown in messages.
#
# Every example is read, or reported as unreadable; none is skipped.
#
#   A BASIC line that calls a method (Zo_... or vep_..., in any case) and
#   states an answer after a ':
#       n = Zo_CountFields("ab,cd,ef", ",")    ' 3
#       Dim s As String = Zo_NthField("a,b", ",", 1)   ' "a"
#       MsgBox vep_Base64Decode("QQ")           ' "A" + Chr(0) (2 bytes)
#   The call stands alone, after "NAME =", "Dim NAME As TYPE =", MsgBox or
#   Print. Arguments and answers are decimal or &h numbers, or texts made of
#   "..." literals and Chr(N) joined by +. Anything after the answer, past a
#   space, is a remark. A line that ends in " _" goes on on the next. A '
#   between two letters is an apostrophe, not an answer. A call without an
#   answer is code that shows no result, and is not run.
#   Output:  basic LOCATION LINE PLUGIN METHOD String|Integer ANSWER ARG...
#   with the texts in plughost's escaped form.
#
#   A command line after a prompt ("$ " in README.md, a drive such as
#   "C:\fieldtext>" in the text guides), with the output it prints on the
#   lines under it, up to a blank line, the next prompt or the end of a code
#   block. A last output line "..." stands for lines not shown. The words
#   are read as sh reads them after "$ " and as cmd.exe and the C runtime
#   read them after a Windows prompt. The commands are plughost, which may
#   send its output to a file with >; "type FILE" (or "cat FILE" after
#   "$ "), which shows the file that the command before wrote; and "echo $?"
#   or "echo %ERRORLEVEL%", which shows the exit status of the command just
#   before it. A line that begins with plughost but has no prompt is
#   reported.
#   Output:  cli LOCATION LINE MORE FILE OUTPUT WORD...  (FILE: "" or the >'s)
#            show_file LOCATION LINE MORE CODEPAGE FILE OUTPUT
#            exit_status LOCATION LINE OUTPUT
#
#   The examples of the arguments table: the last cell of a README.md row
#   "| String | ... | `'a'` `'b'` |", or a line "Examples: ..." (例：...)
#   under a row of the text guides, read as the shell words of a command.
#   Output:  typed LOCATION LINE String|Integer|Color|other WORD
#
#   The opening list: the first paragraph with a line that begins with the
#   word fieldtext.dll or textcodec.dll (after blanks, "- " and a
#   backquote), each plug-in's part running from its line to the next such
#   line or to the paragraph's end. It must name every method that the plug-in
#   registers. A guide without one is reported, unless it is run with
#   -v fixture=1 (a guide of examples for the test's own test).
#   Output:  opening_list LOCATION LINE PLUGIN WORDS  (every word of the part)
#
#   A line that cannot be read:  unreadable LOCATION LINE REASON

BEGIN {
  for (i = 1; i < 256; i++) ord[sprintf("%c", i)] = i
  hex = "0123456789ABCDEF"
  PROMPT = "^[ \t]*(\\$ |[A-Za-z]:\\\\[^>]*>)"
  CALL = "(^|[^A-Za-z0-9_])([Zz][Oo]|[Vv][Ee][Pp])_[A-Za-z0-9_]+[ \t]*\\("
}

{
  sub(/\r$/, "")
  text[NR] = $0
}

END {
  opening_list()
  lastcmd = -1  # the last line of the command before, for echo
  fenced = 0    # in a code block of README.md
  for (i = 1; i <= NR; i++) {
    if (text[i] ~ /^[ \t]*```/) fenced = !fenced
    if (text[i] ~ PROMPT)
      i = prompt(i)
    else if (code(i) && text[i] ~ /^[ \t]*plughost(\.exe)?([ \t]+(list|call|-|\/)|[ \t]*$)/)
      unreadable(i, "a command line without a prompt")
    else if (text[i] ~ CALL)
      i = basic(i)
    else
      table(i)
  }
}

# Whether line i is code: in a code block of README.md, indented in the text
# guides.
function code(i) { return guide ~ /\.md$/ ? fenced : text[i] ~ /^[ \t]/ }

# A word for sh, in single quotes.
function sq(s, out, k) {
  out = ""
  while ((k = index(s, "'")) > 0) {
    out = out substr(s, 1, k - 1) "'\\''"
    s = substr(s, k + 1)
  }
  return "'" out s "'"
}

function trimmed(s) {
  sub(/^[ \t]+/, "", s)
  sub(/[ \t]+$/, "", s)
  return s
}

function location(i) { return sq(guide ":" i) " " sq(trimmed(text[i])) }

function unreadable(i, reason) { print "unreadable " location(i) " " sq(reason) }

# plughost's form of byte n, as it prints a String result and reads a String
# argument.
function esc(n) {
  if (n == 92) return "\\\\"
  if (n == 13) return "\\r"
  if (n == 10) return "\\n"
  if (n >= 32 && n < 127) return sprintf("%c", n)
  return "\\x" substr(hex, int(n / 16) + 1, 1) substr(hex, n % 16 + 1, 1)
}

# --- The opening list -------------------------------------------------------

function opening_list(  i, j, first, plugin, part, w, where, words) {
  OPENER = "^[ \t]*(- )?`?(fieldtext|textcodec)\\.dll(`|[ \t]|$)"
  for (first = 1; first <= NR && text[first] !~ OPENER; first++) ;
  if (first > NR) {
    if (fixture) return
    print "unreadable " sq(guide ":1") " '' " sq("no opening list of the plug-ins' methods")
    return
  }
  where["fieldtext"] = where["textcodec"] = first
  for (i = first; i <= NR && text[i] !~ /^[ \t]*$/; i = j) {
    for (j = i + 1; j <= NR && text[j] !~ /^[ \t]*$/ && text[j] !~ OPENER; j++) ;
    match(text[i], /(fieldtext|textcodec)\.dll/)
    plugin = substr(text[i], RSTART, RLENGTH - 4)
    part = ""
    for (w = i; w < j; w++) part = part " " text[w]
    gsub(/[^A-Za-z0-9_]+/, " ", part)
    where[plugin] = i
    words[plugin] = words[plugin] " " part
  }
  print "opening_list " location(where["fieldtext"]) " fieldtext " sq(trimmed(words["fieldtext"]))
  print "opening_list " location(where["textcodec"]) " textcodec " sq(trimmed(words["textcodec"]))
}

# --- BASIC ------------------------------------------------------------------
# The line being read is L, the place in it P. Each reader returns 1 and sets
# its result, or returns 0 and sets E.

function ch() { return substr(L, P, 1) }
function skip() { while (ch() == " " || ch() == "\t") P++ }
function letter(c) { return c ~ /[A-Za-z]/ }

# Whether the text at P is Chr( in any case, with blanks allowed before the
# bracket; if so, P moves past the bracket.
function chr_call(  back) {
  if (tolower(substr(L, P, 3)) != "chr") return 0
  back = P
  P += 3
  skip()
  if (ch() == "(") { P++; return 1 }
  P = back
  return 0
}

# A number: -? digits, or &h hex digits. Sets N, and NTEXT to it in
# decimal, exact at any size (awk's %d may stop at 32 bits).
function number(  start, d) {
  start = P
  if (ch() == "&" && tolower(substr(L, P + 1, 1)) == "h") {
    P += 2
    N = 0
    while ((d = index(hex, toupper(ch()))) > 0) { N = N * 16 + d - 1; P++ }
    if (P == start + 2) { E = "a number without digits"; return 0 }
    NTEXT = sprintf("%.0f", N)
    return 1
  }
  if (ch() == "-") P++
  while (ch() ~ /[0-9]/) P++
  if (P == start || substr(L, start, P - start) == "-") { E = "neither a text nor a number"; return 0 }
  N = substr(L, start, P - start) + 0
  NTEXT = substr(L, start, P - start)
  return 1
}

# One piece of a text: a "..." literal ("" is a quote) or Chr(N). Sets T.
function piece(  c) {
  T = ""
  if (ch() == "\"") {
    for (P++; ; P++) {
      c = ch()
      if (c == "") { E = "a text without its closing quote"; return 0 }
      if (c == "\"") {
        if (substr(L, P + 1, 1) != "\"") { P++; return 1 }
        P++
      }
      T = T esc(ord[c])
    }
  }
  if (chr_call()) {
    skip()
    if (!number()) return 0
    skip()
    if (ch() != ")" || N < 0 || N > 255) { E = "Chr of no byte"; return 0 }
    P++
    T = esc(N)
    return 1
  }
  E = "neither a text nor a number"
  return 0
}

# A text: pieces joined by +. Sets S.
function textexpr(  back) {
  if (!piece()) return 0
  S = T
  for (;;) {
    back = P
    skip()
    if (ch() != "+") { P = back; return 1 }
    P++
    skip()
    if (!piece()) return 0
    S = S T
  }
}

# A value: a text (K = "String", V its escaped bytes) or a number
# (K = "Integer", V in decimal).
function value(  back) {
  back = P
  if (ch() == "\"" || chr_call()) {
    P = back
    if (!textexpr()) return 0
    K = "String"; V = S
    return 1
  }
  if (!number()) return 0
  K = "Integer"; V = NTEXT
  return 1
}

# Where the answer's ' stands in L, or 0: the first ' outside "..." literals
# that is not an apostrophe between two letters.
function answer_mark(  k, c, inq) {
  inq = 0
  for (k = 1; k <= length(L); k++) {
    c = substr(L, k, 1)
    if (c == "\"") inq = !inq
    else if (c == "'" && !inq && !(letter(substr(L, k - 1, 1)) && letter(substr(L, k + 1, 1)))) return k
  }
  return 0
}

# Returns the last line it used: a line that ends in " _" goes on on the next.
function basic(i,   method, args, plugin, last, mark, head) {
  L = text[i]
  for (last = i; L ~ / _$/ && last < NR; last++) L = substr(L, 1, length(L) - 1) trimmed(text[last + 1])
  mark = answer_mark()
  match(L, CALL)
  if (mark == 0 || mark < RSTART) return last  # code that states no answer
  if (substr(L, RSTART, 1) !~ /[Zz]|[Vv]/) { RSTART++; RLENGTH-- }
  # What stands before the call: nothing, an assignment or a statement.
  head = tolower(substr(L, 1, RSTART - 1))
  if (head !~ /^[ \t]*(([a-z_][a-z0-9_]*|dim[ \t]+[a-z_][a-z0-9_]*[ \t]+as[ \t]+[a-z_][a-z0-9_]*)[ \t]*=[ \t]*|(msgbox|print)[ \t]+)?$/) {
    unreadable(i, "the call does not begin the statement")
    return last
  }
  method = substr(L, RSTART, RLENGTH - 1)
  sub(/[ \t]+$/, "", method)
  P = RSTART + RLENGTH
  plugin = tolower(method) ~ /^zo_/ ? "fieldtext" : "textcodec"
  args = ""
  skip()
  if (ch() != ")") {
    for (;;) {
      skip()
      if (!value()) { unreadable(i, "argument: " E); return last }
      args = args " " sq(V)
      skip()
      if (ch() == ")") break
      if (ch() != ",") { unreadable(i, "no , or ) after an argument"); return last }
      P++
    }
  }
  P++
  skip()
  if (P != mark) { unreadable(i, "more after the call than its answer"); return last }
  P++
  skip()
  if (!value()) { unreadable(i, "answer: " E); return last }
  if (ch() != "" && ch() != " " && ch() != "\t") { unreadable(i, "the answer runs on into \"" substr(L, P) "\""); return last }
  print "basic " location(i) " " plugin " " method " " K " " sq(V) args
  return last
}

# --- Command lines ----------------------------------------------------------

function repeat(s, n,  out) { out = ""; while (n-- > 0) out = out s; return out }

# The words of a command line, each read by word_sh or word_cmd; a > sends
# the output to the file named after it, which must end the line.
# Sets W[1..NW] and FILE (the >'s file, or ""), or E.
function words(shell,  redirect) {
  NW = 0; FILE = ""; CMDQ = 0; redirect = 0
  for (;;) {
    skip()
    if (ch() == "") {
      if (redirect == 1) { E = "a > without a file"; return 0 }
      return 1
    }
    if (redirect == 2) { E = "more after the file of a >"; return 0 }
    if (ch() == ">" && !redirect) { P++; redirect = 1; continue }
    if (!(shell == "sh" ? word_sh() : word_cmd())) return 0
    if (redirect) { FILE = WORD; redirect = 2 }
    else W[++NW] = WORD
  }
}

# One word as sh reads it: 'quoted' and plain parts. Sets WORD, or E.
function word_sh(  k, c) {
  WORD = ""
  while ((c = ch()) != "" && c != " " && c != "\t") {
    if (c == "'") {
      k = index(substr(L, P + 1), "'")
      if (k == 0) { E = "a ' without its closing quote"; return 0 }
      WORD = WORD substr(L, P + 1, k - 1)
      P += k + 1
    } else if (c ~ /[A-Za-z0-9_.,=\/+:@%-]/) {
      WORD = WORD c; P++
    } else {
      E = "the character " c " outside quotes"; return 0
    }
  }
  return 1
}

# One word of a cmd.exe command line as the C runtime splits it:
# backslashes before a double quote are halved, an odd one out makes the
# quote a character; other backslashes are characters. cmd.exe's own special
# characters count outside its quotes (CMDQ: it toggles at every double
# quote, whatever stands before it). Sets WORD, or E.
function word_cmd(  c, n, inq) {
  WORD = ""; inq = 0
  while ((c = ch()) != "" && (inq || (c != " " && c != "\t"))) {
    if (c == "%") { E = "a % that cmd.exe may expand"; return 0 }
    if (!CMDQ && c ~ /[&|<>^()]/) { E = "the character " c " outside quotes"; return 0 }
    if (c == "\\") {
      for (n = 0; ch() == "\\"; n++) P++
      if (ch() == "\"") {
        WORD = WORD repeat("\\", int(n / 2))
        if (n % 2) { WORD = WORD "\""; P++; CMDQ = !CMDQ }
      } else {
        WORD = WORD repeat("\\", n)
      }
      continue
    }
    if (c == "\"") {
      if (inq && substr(L, P + 1, 1) == "\"") { E = "\"\" inside quotes"; return 0 }
      inq = !inq; CMDQ = !CMDQ; P++
      continue
    }
    WORD = WORD c; P++
  }
  if (inq) { E = "a \" without its closing quote"; return 0 }
  return 1
}

# A prompt line and the output under it; returns the last line it used.
function prompt(i,   indent, cmd, shell, j, out, more, n, k, args, before) {
  L = text[i]
  match(L, /^[ \t]*/)
  indent = substr(L, 1, RLENGTH)
  if (substr(L, RLENGTH + 1, 2) == "$ ") {
    shell = "sh"
    cmd = substr(L, RLENGTH + 3)
  } else {
    shell = "cmd"
    cmd = substr(L, index(L, ">") + 1)
  }
  out = ""; n = 0; more = 0
  for (j = i + 1; j <= NR; j++) {
    if (text[j] ~ /^[ \t]*$/ || text[j] ~ PROMPT || text[j] ~ /^[ \t]*```/) break
    if (substr(text[j], 1, length(indent)) != indent) { unreadable(j, "an output line indented less than its command"); return j }
    if (more) { unreadable(j, "output after ..."); return j }
    if (substr(text[j], length(indent) + 1) == "...") { more = 1; continue }
    out = out (n++ ? "\n" : "") substr(text[j], length(indent) + 1)
  }
  before = lastcmd
  lastcmd = -1
  if (trimmed(cmd) ~ (shell == "sh" ? "^echo +\\$\\?$" : "^echo +%ERRORLEVEL%$")) {
    if (before != i - 1) unreadable(i, "no command just before to show the status of")
    else print "exit_status " location(i) " " sq(out)
    return j - 1
  }
  L = cmd; P = 1
  if (!words(shell)) { unreadable(i, E); return j - 1 }
  if (NW == 2 && W[1] == (shell == "sh" ? "cat" : "type") && FILE == "") {
    # type shows the bytes as a console with the Japanese code page does.
    print "show_file " location(i) " " more " " (shell == "sh" ? "''" : "CP932") " " sq(W[2]) " " sq(out)
    lastcmd = j - 1
    return j - 1
  }
  if (W[1] != "plughost" && W[1] != "plughost.exe") { unreadable(i, "a command other than plughost"); return j - 1 }
  args = ""
  for (k = 2; k <= NW; k++) args = args " " sq(W[k])
  print "cli " location(i) " " more " " sq(FILE) " " sq(out) args
  lastcmd = j - 1
  return j - 1
}

# --- The arguments table ------------------------------------------------------

function typename(s) {
  s = trimmed(s)
  if (s == "String" || s == "Integer" || s == "Color") return s
  return "other"
}

function table(i,   cells, n, k, kind, shell) {
  L = text[i]
  if (L ~ /^\|/) {
    n = split(L, cells, "|")
    kind = trimmed(cells[2])
    if (n < 5 || kind == "Type" || kind ~ /^-/ || L !~ /\| *`[^|]*` *\| *$/) return
    kind = typename(kind)
    L = cells[n - 1]
    gsub(/`/, "", L)
    shell = "sh"
  } else if (L ~ /^[ \t]+(Examples:|例：)/) {
    for (k = i - 1; k > 0 && text[k] !~ /^  [A-Za-z]/; k--) ;
    kind = typename(substr(text[k], 3, index(substr(text[k], 3), " ") - 1))
    sub(/^[ \t]+(Examples:|例：)/, "", L)
    shell = "cmd"
  } else {
    return
  }
  P = 1
  if (!words(shell) || FILE != "") { unreadable(i, "an example argument: " (FILE != "" ? "a >" : E)); return }
  for (k = 1; k <= NW; k++) print "typed " location(i) " " kind " " sq(W[k])
}
