#!/usr/bin/env bash
# Runs a render-farm job through a real Slurm cluster of one machine: installs Debian's Slurm
# and MUNGE when missing, starts munged, slurmctld and slurmd of their own (temporary folder,
# own ports, own MUNGE socket; nothing of the system's configuration is touched), submits the
# job with `zemhost --farm-submit slurm JOB` and waits until the job is done or failed. The
# daemons are stopped by their process ids on the way out, whatever happens.
#
#   slurm_cluster.sh ZEMHOST JOB-FOLDER
#
# Exit 0: the job went through Slurm and is done; 77: no cluster can be started here (the
# reason is printed); anything else: the job did not come through (the logs are printed).
set -u

zemhost=$1
job=$2
skip() {
  echo "SKIP: $*"
  exit 77
}

[ "$(id -u)" = 0 ] || skip "Slurm's daemons need root to start"
if ! command -v slurmctld >/dev/null || ! command -v slurmd >/dev/null || ! command -v sbatch >/dev/null ||
  ! command -v munged >/dev/null; then
  command -v apt-get >/dev/null || skip "Slurm is not installed and there is no apt-get"
  export DEBIAN_FRONTEND=noninteractive
  packages=(slurmctld slurmd slurm-client munge)
  if ! apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null 2>&1; then
    apt-get update -qq >/dev/null 2>&1
    apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null 2>&1 ||
      skip "Slurm and MUNGE cannot be installed here"
  fi
fi
getent passwd munge >/dev/null || skip "the munge account is missing"

dir=$(mktemp -d /tmp/zem-slurm-XXXXXX) || skip "no temporary folder"
chmod 755 "$dir"
pids=()
stop() {
  # Jobs first, then the daemons, each by its own process id.
  if [ -n "${SLURM_CONF:-}" ] && [ ${#pids[@]} -ge 2 ]; then
    scancel --full --quiet --user=root >/dev/null 2>&1 || true
  fi
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
  done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    for _ in $(seq 50); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.1; done
    kill -9 "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 1' INT TERM

# MUNGE, as its own user, on a socket of this cluster.
# The key stays private to munge; the socket's folder must be open to every user.
mkdir -p "$dir/munge" "$dir/munge-run"
chown munge:munge "$dir/munge" "$dir/munge-run"
chmod 700 "$dir/munge"
chmod 755 "$dir/munge-run"
setpriv --reuid=munge --regid=munge --init-groups mungekey --create --keyfile="$dir/munge/munge.key" >/dev/null 2>&1 ||
  skip "mungekey cannot create a key"
setpriv --reuid=munge --regid=munge --init-groups munged -F --socket="$dir/munge-run/socket" --key-file="$dir/munge/munge.key" \
  --pid-file="$dir/munge-run/munged.pid" --log-file="$dir/munge/munged.log" --seed-file="$dir/munge/seed" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -S "$dir/munge-run/socket" ] && break; sleep 0.1; done
[ -S "$dir/munge-run/socket" ] || skip "munged does not start: $(cat "$dir/munge/munged.log" 2>/dev/null | tail -n 3)"

host=$(uname -n | cut -d. -f1)
cpus=$(nproc)
# Below what the machine has, or the node is refused and jobs wait for ever.
mb=$(awk '/^MemTotal:/ {print int($2 / 1024 * 0.9)}' /proc/meminfo)
port=$((20000 + $$ % 20000))
mkdir -p "$dir/state" "$dir/spool" "$dir/log"
cat >"$dir/slurm.conf" <<EOF
ClusterName=zemtest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge-run/socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$mb State=UNKNOWN
PartitionName=main Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$dir/slurm.conf

slurmctld -D -f "$SLURM_CONF" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 150); do scontrol ping 2>/dev/null | grep -q UP && break; sleep 0.2; done
scontrol ping 2>/dev/null | grep -q UP || skip "slurmctld does not start: $(tail -n 3 "$dir/log/slurmctld.log" 2>/dev/null)"
slurmd -D -f "$SLURM_CONF" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 150); do [ "$(sinfo -h -o %T 2>/dev/null)" = idle ] && break; sleep 0.2; done
[ "$(sinfo -h -o %T 2>/dev/null)" = idle ] || skip "slurmd does not join: $(sinfo -h -o %T 2>&1) $(tail -n 3 "$dir/log/slurmd.log" 2>/dev/null)"

"$zemhost" --farm-submit slurm "$job" --threads 2 || {
  echo "zemhost --farm-submit failed"
  exit 1
}
for _ in $(seq 1200); do
  [ -e "$job/done.txt" ] || [ -e "$job/failed.txt" ] && break
  sleep 0.2
done
if [ ! -e "$job/done.txt" ]; then
  echo "the job did not finish through Slurm"
  squeue 2>&1
  cat "$job"/failed.txt "$job"/slurm-*.out 2>/dev/null
  tail -n 20 "$dir/log/slurmctld.log" "$dir/log/slurmd.log" 2>/dev/null
  exit 1
fi
# The array's tasks end by themselves once the last one wrote the picture.
for _ in $(seq 150); do [ -z "$(squeue -h 2>/dev/null)" ] && break; sleep 0.2; done
echo "done through Slurm: $(ls "$job"/slurm-*.out 2>/dev/null | wc -l) array tasks"
exit 0
