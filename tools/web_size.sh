#!/usr/bin/env bash
# Download sizes of the web build, as a browser fetches them Brotli-compressed (the table of
# tools/web_budget.sh, without failing on a budget).
#   tools/web_size.sh [WEB_BUILD]    (default build/web; build the web target first)
exec "$(dirname "${BASH_SOURCE[0]}")/web_budget.sh" --report "$@"
