#!/usr/bin/env bash
# scripts/check-texts on a temporary copy of the source folders: it passes on
# the tree as it is and fails on a bare literal planted where a user reads it.
set -euo pipefail
src=${1:?source root}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/tree_copy.sh"
expect() { # expect <pass|fail> <what> <line planted in admin/login_dlg.cpp, or nothing>
  copy
  if [ -n "$3" ]; then printf '%s\n' "$3" >> "$tmp/tree/admin/login_dlg.cpp"; fi
  local out rc=0
  out=$("$tmp/tree/scripts/check-texts" "$tmp/tree" 2>&1) || rc=$?
  if [ "$1" = pass ] && [ $rc -ne 0 ]; then echo "FAIL: $2: $out"; exit 1; fi
  if [ "$1" = fail ] && [ $rc -eq 0 ]; then echo "FAIL: $2 was not found"; exit 1; fi
  echo "ok: $2"
}

expect pass "the tree as it is" ""
expect fail "a caption set from a literal" 'void f(QLabel* l) { l->setText(QStringLiteral("Planted")); }'
expect fail "a button made with a literal" 'auto* b = new QPushButton(
    QStringLiteral("&Planted"), this);'
expect fail "a page title as second argument" 'void f() { sheet.AddPage(new CPage(&v), QStringLiteral("Planted")); }'
expect fail "a literal entry of a list" 'void f(QComboBox* c) { c->addItems({tr("One"), QStringLiteral("Planted")}); }'
expect fail "an input dialog's title" 'void f() { QInputDialog::getText(this, QStringLiteral("Planted"), tr("Label")); }'
expect fail "a message from a literal" 'void f() { platform::ShowMessageText("Planted message"); }'
expect pass "a caption through tr()" 'void f(QLabel* l) { l->setText(tr("Planted")); }'
expect pass "a table text with its fallback" 'void f(QTreeWidget* t) { t->setHeaderLabels({tableText(1, "Planted")}); }'
expect pass "a literal without letters" 'void f(QLabel* l) { l->setText(QStringLiteral("%")); }'
expect pass "a commented-out caption" '// l->setText(QStringLiteral("Planted"));'
