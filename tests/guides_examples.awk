# Reads one user guide and writes a line of shell for each example in it,
# for guides_test.sh to run. Run with LC_ALL=C, so that every byte is one
# character, and with -v guide=NAME, the name shown in messages.
#
# Two kinds of example:
#
#   A BASIC line that states its answer after the ':
#       n = Zo_CountFields("ab,cd,ef", ",")    ' 3
#       vep_Base64Decode("QQ")                  ' "A" + Chr(0) (2 bytes)
#   Arguments and answers are decimal or &h numbers, or texts made of "..."
#   literals and Chr(N) joined by +. Anything after the answer, past a
#   space, is a remark. A line that ends in " _" goes on on the next. A
#   line that begins with a method call (after an optional "x = ") is an
#   example when its first argument is a text or a number; such a line that
#   cannot be read is reported, never skipped.
#   Output:  basic LOCATION LINE PLUGIN METHOD String|Integer ANSWER ARG...
#   with the texts in plughost's escaped form.
#
#   A command line after a prompt ("$ " in README.md, "C:\...> " in the
#   text guides), with the output it prints on the lines under it, up to a
#   blank line, the next prompt or the end of a code block. A last output
#   line "..." stands for lines not shown. The words are read as sh reads
#   them after "$ " and as cmd.exe and the C runtime read them after a
#   Windows prompt. "echo $?" and "echo %ERRORLEVEL%" show the exit status
#   of the command before.
#   Output:  cli LOCATION LINE MORE REDIRECTED OUTPUT WORD...
#            exit_status LOCATION LINE OUTPUT
#
#   A line that cannot be read:  unreadable LOCATION LINE REASON

BEGIN {
  for (i = 1; i < 256; i++) ord[sprintf("%c", i)] = i
  hex = "0123456789ABCDEF"
}

{
  sub(/\r$/, "")
  text[NR] = $0
}

END {
  for (i = 1; i <= NR; i++) {
    if (text[i] ~ /^[ \t]*(\$ |[A-Z]:\\[^>]*> )/)
      i = prompt(i)
    else if (text[i] ~ /^[ \t]*([A-Za-z_][A-Za-z0-9_]* *= *)?(Zo_|vep_)[A-Za-z0-9_]+\(/)
      i = basic(i)
  }
}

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

# --- BASIC ------------------------------------------------------------------
# The line being read is L, the place in it P. Each reader returns 1 and sets
# its result, or returns 0 and sets E.

function ch() { return substr(L, P, 1) }
function skip() { while (ch() == " " || ch() == "\t") P++ }

# A number: -? digits, or &h hex digits. Sets N.
function number(  start, d) {
  start = P
  if (ch() == "&" && tolower(substr(L, P + 1, 1)) == "h") {
    P += 2
    N = 0
    while ((d = index(hex, toupper(ch()))) > 0) { N = N * 16 + d - 1; P++ }
    if (P == start + 2) { E = "a number without digits"; return 0 }
    return 1
  }
  if (ch() == "-") P++
  while (ch() ~ /[0-9]/) P++
  if (P == start || substr(L, start, P - start) == "-") { E = "no number"; return 0 }
  N = substr(L, start, P - start) + 0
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
  if (substr(L, P, 4) == "Chr(") {
    P += 4
    if (!number()) return 0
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
function value() {
  if (ch() == "\"" || substr(L, P, 4) == "Chr(") {
    if (!textexpr()) return 0
    K = "String"; V = S
    return 1
  }
  if (!number()) return 0
  K = "Integer"; V = sprintf("%d", N)
  return 1
}

# Returns the last line it used: a line that ends in " _" goes on on the next.
function basic(i,   method, args, plugin, last) {
  L = text[i]
  for (last = i; L ~ / _$/ && last < NR; last++) L = substr(L, 1, length(L) - 1) trimmed(text[last + 1])
  match(L, /(Zo_|vep_)[A-Za-z0-9_]+\(/)
  method = substr(L, RSTART, RLENGTH - 1)
  P = RSTART + RLENGTH
  skip()
  # A call whose first argument is no text or number is prose or a
  # declaration.
  if (ch() != "\"" && substr(L, P, 4) != "Chr(" && ch() !~ /[-&0-9]/) return i
  plugin = method ~ /^Zo_/ ? "fieldtext" : "textcodec"
  args = ""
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
  if (ch() != "'") { unreadable(i, "no ' and answer after the call"); return last }
  P++
  skip()
  if (!value()) { unreadable(i, "answer: " E); return last }
  if (ch() != "" && ch() != " " && ch() != "\t") { unreadable(i, "the answer runs on into \"" substr(L, P) "\""); return last }
  print "basic " location(i) " " plugin " " method " " K " " sq(V) args
  return last
}

# --- Command lines ----------------------------------------------------------

function repeat(s, n,  out) { out = ""; while (n-- > 0) out = out s; return out }

# The words of a command line, each read by word_sh or word_cmd; a lone >
# sends the output to the file named after it, which must end the line.
# Sets W[1..NW] and REDIRECT (1 after a >), or E.
function words(shell) {
  NW = 0; REDIRECT = 0; CMDQ = 0
  for (;;) {
    skip()
    if (ch() == "") return 1
    if (REDIRECT == 1) { E = "more after the file of a >"; return 0 }
    if (ch() == ">" && substr(L, P + 1, 1) == " ") { P += 2; REDIRECT = 2; continue }
    if (!(shell == "sh" ? word_sh() : word_cmd())) return 0
    if (REDIRECT == 2) REDIRECT = 1  # WORD is the file's name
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
function prompt(i,   indent, cmd, shell, j, out, more, n, k, args) {
  L = text[i]
  match(L, /^[ \t]*/)
  indent = substr(L, 1, RLENGTH)
  if (substr(L, RLENGTH + 1, 2) == "$ ") {
    shell = "sh"
    cmd = substr(L, RLENGTH + 3)
  } else {
    shell = "cmd"
    cmd = substr(L, index(L, "> ") + 2)
  }
  out = ""; n = 0; more = 0
  for (j = i + 1; j <= NR; j++) {
    if (text[j] ~ /^[ \t]*$/ || text[j] ~ /^[ \t]*(\$ |[A-Z]:\\[^>]*> )/ || text[j] ~ /^[ \t]*```/) break
    if (substr(text[j], 1, length(indent)) != indent) { unreadable(j, "an output line indented less than its command"); return j }
    if (more) { unreadable(j, "output after ..."); return j }
    if (substr(text[j], length(indent) + 1) == "...") { more = 1; continue }
    out = out (n++ ? "\n" : "") substr(text[j], length(indent) + 1)
  }
  if (cmd == (shell == "sh" ? "echo $?" : "echo %ERRORLEVEL%")) {
    print "exit_status " location(i) " " sq(out)
    return j - 1
  }
  L = cmd; P = 1
  if (!words(shell)) { unreadable(i, E); return j - 1 }
  if (W[1] != "plughost" && W[1] != "plughost.exe") { unreadable(i, "a command other than plughost"); return j - 1 }
  args = ""
  for (k = 2; k <= NW; k++) args = args " " sq(W[k])
  print "cli " location(i) " " more " " REDIRECT " " sq(out) args
  return j - 1
}
