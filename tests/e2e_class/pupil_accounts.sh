#!/bin/sh
# The pupil accounts that the class-table tests play as: `make PREFIX` makes
# PREFIX-p1 and PREFIX-p2 (each with a group of its own, no home folder)
# where they are missing, `remove PREFIX` removes them and their groups.
# Both hold one lock for the whole machine, so tests started at once never
# make the same account twice; the prefix is one build folder's own, so two
# build folders on one machine never remove each other's accounts.
# Without root there is nothing to make (the tests skip and say why).
set -eu
action=$1
prefix=$2
[ "$(id -u)" -eq 0 ] || exit 0
exec 9>/run/lock/talliveronska-test-accounts.lock
flock 9
for pupil in "$prefix-p1" "$prefix-p2"; do
    case $action in
        make)
            getent passwd "$pupil" >/dev/null || useradd -M -U -s /bin/sh "$pupil"
            ;;
        remove)
            if getent passwd "$pupil" >/dev/null; then userdel "$pupil"; fi
            if getent group "$pupil" >/dev/null; then groupdel "$pupil"; fi
            ;;
        *)
            echo "usage: $0 make|remove PREFIX" >&2
            exit 2
            ;;
    esac
done
