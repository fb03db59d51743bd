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
