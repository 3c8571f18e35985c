#!/usr/bin/env bash
# apt-get that waits while another apt holds dpkg's lock, as unattended upgrades
# often do on a fresh machine: up to ZORVEL_APT_LOCK_WAIT seconds (default ten
# minutes). Arguments as for apt-get.
exec apt-get -o "DPkg::Lock::Timeout=${ZORVEL_APT_LOCK_WAIT:-600}" "$@"
