#!/usr/bin/env bash
# scripts/check-texts: it passes on the tree as it is, and on a tree of planted
# files reports each bare literal a user would read and nothing else.
set -euo pipefail
src=${1:?source root}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if ! out=$("$src/scripts/check-texts" "$src" 2>&1); then
  echo "FAIL: the tree as it is: $out"
  exit 1
fi
echo "ok: the tree as it is"

mkdir -p "$tmp/admin"
n=0
plant() { # plant <reported|passed> <what> <file text>
  n=$((n + 1))
  printf '%s\n' "$3" > "$tmp/admin/case$n.cpp"
  printf '%s\t%s\t%s\n' "case$n.cpp" "$1" "$2" >> "$tmp/cases"
}
plant reported "a caption set from a literal" 'void f(QLabel* l) { l->setText(QStringLiteral("Planted")); }'
plant reported "a button made with a literal" 'auto* b = new QPushButton(
    QStringLiteral("&Planted"), this);'
plant reported "a page title as second argument" 'void f() { sheet.AddPage(new CPage(&v), QStringLiteral("Planted")); }'
plant reported "a literal entry of a list" 'void f(QComboBox* c) { c->addItems({tr("One"), QStringLiteral("Planted")}); }'
plant reported "an input dialog's title" 'void f() { QInputDialog::getText(this, QStringLiteral("Planted"), tr("Label")); }'
plant reported "a message from a literal" 'void f() { platform::ShowMessageText("Planted message"); }'
plant reported "a dialog button from a literal" 'void f(QDialogButtonBox* b) { b->addButton(QStringLiteral("Planted"), QDialogButtonBox::AcceptRole); }'
plant reported "a reason handed to fail" 'int g() { return fail(file, QStringLiteral("cannot print %1").arg(file)); }'
plant reported "a reason handed to the readers fail" 'bool g(QString* e) { return reader_error::fail(QStringLiteral("Planted %1").arg(n), e); }'
plant reported "a branch of a ?: handed to fail" 'int g() { return fail(file, none ? reason() : QStringLiteral("there is no default printer")); }'
plant reported "a part of a + handed to fail" 'void g() { fault = fail(where + QStringLiteral(" is too long")); }'
plant reported "a print error set from a literal" 'void g() { setError(PrintErrorCode::NoPrinter,
        QStringLiteral("There is no printer named \"%1\".").arg(p)); }'
plant reported "a line for stderr from a literal" 'void g() { StderrMessageSink::Report(QStringLiteral("ignoring -%1").arg(f)); }'
plant reported "the reason of an atomic write from a literal" 'void g() { Fail(QStringLiteral("write failed")); }'
plant reported "a database error from a literal" 'void g() { ShowComError(QStringLiteral("Planted")); }'
plant passed "a reason through translate" 'int g() { return fail(file, QCoreApplication::translate("Print", "cannot print %1").arg(file)); }'
plant passed "a reason without letters" 'bool g(QString* e) { return fail(QStringLiteral("%1: %2").arg(a, b), e); }'
plant passed "a file name beside the message" 'void g() { report(QStringLiteral("Tavelle.sns"), tr("Planted")); }'
plant passed "a caption through tr()" 'void f(QLabel* l) { l->setText(tr("Planted")); }'
plant passed "a table text with its fallback" 'void f(QTreeWidget* t) { t->setHeaderLabels({tableText(1, "Planted")}); }'
plant passed "a literal without letters" 'void f(QLabel* l) { l->setText(QStringLiteral("%")); }'
plant passed "a commented-out caption" '// l->setText(QStringLiteral("Planted"));'

rc=0
out=$("$src/scripts/check-texts" "$tmp" 2>&1) || rc=$?
if [ $rc -eq 0 ]; then echo "FAIL: the planted literals passed"; exit 1; fi
while IFS=$'\t' read -r file expected what; do
  if grep -q "^admin/$file:" <<<"$out"; then got=reported; else got=passed; fi
  if [ "$got" != "$expected" ]; then echo "FAIL: $what: $got"; exit 1; fi
  echo "ok: $what ($got)"
done < "$tmp/cases"
