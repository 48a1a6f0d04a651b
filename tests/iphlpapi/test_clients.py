#!/usr/bin/env python3
"""The adapter report against the real DHCP clients and a real DHCP server.

dnsmasq serves one subnet a client, each with a lease time, router and WINS pair of its own, so that a mix-up
between adapters shows. Each client runs in network, mount, UTS and IPC namespaces of its own, with tmpfs over
/run and the clients' folders and a private system bus, inside a PID namespace that ends every process with the
test: nothing of the machine is touched. After the first lease, a renewal, a release (the address then set
statically, as ifupdown does) and a lease taken over by another client, every field of the module's records is
compared with what the client itself says: its lease store, nmcli, networkctl, dhcpcd -U.

Usage: test_clients.py <report_probe> <module>. Needs root; skips without it or without the clients, and fails
instead in a run that must not skip (WENLO_REQUIRE_NETNS=1 or CI=true, the rule of tests/fixtures/must_run.h).
Every wait polls for a state, with a generous ceiling."""

import calendar
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

SKIP = 77
CEILING = 180  # seconds any one wait for a state may take before the test fails
PROGRAMS = ["dnsmasq", "dhclient", "dhcpcd", "NetworkManager", "nmcli", "networkctl", "dbus-daemon", "nsenter",
            "unshare", "ip"]
NETWORKD = "/lib/systemd/systemd-networkd"

# The folders each client keeps things in; each gets a tmpfs of its own where it exists.
PRIVATE_FOLDERS = ["/var/lib/dhcp", "/var/lib/dhclient", "/var/lib/dhcpcd", "/var/lib/NetworkManager",
                   "/etc/NetworkManager", "/etc/samba"]

HOLDER = r"""
set -e
mount -t tmpfs tmpfs /run
for d in %s; do if [ -d "$d" ]; then mount -t tmpfs tmpfs "$d"; fi; done
mkdir -p /run/dbus /run/wenlo
touch /run/wenlo/resolv.conf
mount --bind /run/wenlo/resolv.conf /etc/resolv.conf
mount -t sysfs -o ro sysfs /sys
ip link set lo up
echo ready
exec sleep 100000
""" % " ".join(PRIVATE_FOLDERS)


def required():
    return os.environ.get("WENLO_REQUIRE_NETNS") == "1" or os.environ.get("CI") == "true"


def skip(reason):
    if required():
        print("this run must not skip (WENLO_REQUIRE_NETNS=1 or CI=true), but " + reason)
        sys.exit(1)
    print("SKIP: " + reason)
    sys.exit(SKIP)


class Failed(Exception):
    pass


def run(cmd, check=True):
    result = subprocess.run(["sh", "-c", cmd], capture_output=True, text=True, timeout=CEILING)
    if check and result.returncode != 0:
        raise Failed("%s: exit %d\n%s%s" % (cmd, result.returncode, result.stdout, result.stderr))
    return result.stdout


def wait_for(what, probe):
    """Polls probe() until it gives a true value, which it returns; fails after CEILING seconds."""
    deadline = time.monotonic() + CEILING
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failed("no " + what + " within %d s" % CEILING)
        time.sleep(0.1)


def wait_past(second):
    """Waits until the wall clock is past the given second, so that a new lease cannot fall in it."""
    wait_for("later second", lambda: time.time() >= second + 1)


processes = []


class Namespace:
    """A client's namespaces, held by a process that sleeps in them."""

    def __init__(self, name):
        self.name = name
        self.holder = subprocess.Popen(
            ["unshare", "--net", "--mount", "--uts", "--ipc", "--propagation", "private", "sh", "-c", HOLDER],
            stdout=subprocess.PIPE, text=True)
        processes.append(self.holder)
        if self.holder.stdout.readline().strip() != "ready":
            raise Failed("the namespace of %s could not be made" % name)
        self.pid = self.holder.pid

    def argv(self, cmd):
        return ["nsenter", "-t", str(self.pid), "-m", "-n", "-u", "-i", "sh", "-c", cmd]

    def run(self, cmd, check=True):
        result = subprocess.run(self.argv(cmd), capture_output=True, text=True, timeout=CEILING)
        if check and result.returncode != 0:
            raise Failed("%s in %s: exit %d\n%s%s" % (cmd, self.name, result.returncode, result.stdout,
                                                        result.stderr))
        return result.stdout

    def start(self, cmd, log):
        process = subprocess.Popen(self.argv("exec " + cmd), stdout=open(log, "w"), stderr=subprocess.STDOUT)
        processes.append(process)
        return process

    def start_bus(self):
        config = open("/usr/share/dbus-1/system.conf").read()
        config = config.replace("<includedir>system.d</includedir>",
                                "<includedir>/usr/share/dbus-1/system.d</includedir>")
        config = config.replace("<syslog/>", "")
        # Nothing is started by the bus: the clients run only as the test starts them.
        config = config.replace("<standard_system_servicedirs/>", "")
        self.run("cat >/run/wenlo/system.conf <<'EOF'\n" + config + "\nEOF")
        self.start("dbus-daemon --config-file=/run/wenlo/system.conf --nofork --nopidfile",
                   "/run/wenlo/bus-%s.log" % self.name)
        wait_for("system bus in " + self.name, lambda: self.exists("/run/dbus/system_bus_socket"))

    def exists(self, path):
        return subprocess.run(self.argv("test -e " + path), timeout=CEILING).returncode == 0

    def mtime(self, path):
        out = self.run("stat -c %Y " + path + " 2>/dev/null", check=False).strip()
        return int(out) if out else None

    def read(self, path):
        return self.run("cat " + path + " 2>/dev/null", check=False)

    def addresses(self, link):
        out = json.loads(self.run("ip -j -4 addr show dev " + link) or "[]")
        return [a["local"] for entry in out for a in entry.get("addr_info", [])]

    def gateway(self):
        routes = json.loads(self.run("ip -j -4 route show default") or "[]")
        return routes[0]["gateway"] if routes else None


def start_network_manager(ns, link, backend, uuid):
    ns.run("mkdir -p /etc/NetworkManager/system-connections && cat >/etc/NetworkManager/NetworkManager.conf "
           "<<'EOF'\n[main]\nplugins=keyfile\ndhcp=%s\ndns=none\nrc-manager=unmanaged\nno-auto-default=*\n"
           "auth-polkit=false\n[keyfile]\nunmanaged-devices=except:interface-name:%s\n[connectivity]\n"
           "enabled=false\nEOF" % (backend, link))
    ns.run("cat >/etc/NetworkManager/system-connections/wenlo-%s.nmconnection <<'EOF'\n[connection]\n"
           "id=wenlo-%s\nuuid=%s\ntype=ethernet\ninterface-name=%s\n[ipv4]\nmethod=auto\n[ipv6]\n"
           "method=disabled\nEOF\nchmod 600 /etc/NetworkManager/system-connections/*" % (link, link, uuid, link))
    return ns.start("NetworkManager --no-daemon", "/run/wenlo/nm-%s.log" % ns.name)


def nmcli_lease(ns, link):
    """NetworkManager's own answer: its DHCP options for the device, once it is connected with a lease."""
    out = ns.run("nmcli -t -f GENERAL.STATE,DHCP4 device show " + link, check=False)
    if not re.search(r"^GENERAL.STATE:100\b", out, re.M):
        return None
    options = dict(re.findall(r"^DHCP4.OPTION\[\d+\]:(\w+) = (.*)$", out, re.M))
    if "dhcp_server_identifier" not in options or "expiry" not in options:
        return None
    return {"address": options["ip_address"], "mask": options["subnet_mask"], "gateway": options["routers"],
            "dhcp": True, "server": options["dhcp_server_identifier"],
            "obtained": int(options["expiry"]) - int(options["dhcp_lease_time"]),
            "wins": options.get("netbios_name_servers", "").split()}


def dhclient_blocks(text):
    """The lease blocks of a dhclient lease file, each as its statements."""
    blocks = []
    for body in re.findall(r"lease \{\n(.*?)\n\}", text, re.S):
        block = {}
        for statement in body.split(";\n"):
            words = statement.strip().rstrip(";").split(None, 2)
            if words and words[0] == "option" and len(words) == 3:
                block[words[1]] = words[2]
            elif words:
                block[words[0]] = " ".join(words[1:])
        blocks.append(block)
    return blocks


def dhclient_time(text):
    """'5 2026/12/18 03:20:00' (UTC) as seconds since the epoch."""
    return calendar.timegm(time.strptime(text.split(None, 1)[1], "%Y/%m/%d %H:%M:%S"))


def dhclient_lease(ns, path):
    """dhclient's own answer: the last block of its lease file."""
    blocks = dhclient_blocks(ns.read(path))
    if not blocks or "expire" not in blocks[-1]:
        return None
    b = blocks[-1]
    return {"address": b["fixed-address"], "mask": b["subnet-mask"], "gateway": b["routers"], "dhcp": True,
            "server": b["dhcp-server-identifier"],
            "obtained": dhclient_time(b["expire"]) - int(b["dhcp-lease-time"]),
            "wins": [w.strip() for w in b.get("netbios-name-servers", "").split(",") if w.strip()],
            "expire": dhclient_time(b["expire"])}


def networkd_lease(ns, link):
    """networkd's own answer: networkctl's address, gateway and server, and its lease file, whose time is when
    it was written."""
    index = ns.run("cat /sys/class/net/%s/ifindex" % link).strip()
    path = "/run/systemd/netif/leases/" + index
    text, mtime = ns.read(path), ns.mtime(path)
    status = ns.run("networkctl --no-pager status " + link, check=False)
    found = re.search(r"Address: (\S+) \(DHCP4 via (\S+)\)", status)
    gateway = re.search(r"Gateway: (\S+)", status)
    if not text or mtime is None or not found or not gateway:
        return None
    fields = dict(re.findall(r"^(\w+)=(.*)$", text, re.M))
    return {"address": found.group(1), "mask": fields.get("NETMASK"), "gateway": gateway.group(1), "dhcp": True,
            "server": found.group(2), "obtained": mtime, "wins": [], "file": fields}


def dhcpcd_lease(ns, link):
    """dhcpcd's own answer (dhcpcd -U), and its lease file's time, when it bound the lease."""
    mtime = ns.mtime("/var/lib/dhcpcd/%s.lease" % link)
    if mtime is None:
        return None
    out = ns.run("dhcpcd -4 -U " + link + " 2>/dev/null", check=False)
    fields = {k: v.strip("'") for k, v in re.findall(r"^(\w+)=(.*)$", out, re.M)}
    if "ip_address" not in fields:
        time.sleep(1)  # the daemon's control socket takes one client at a time: not asked again at once
        return None
    return {"address": fields["ip_address"], "mask": fields["subnet_mask"], "gateway": fields["routers"],
            "dhcp": True, "server": fields["dhcp_server_identifier"], "obtained": mtime,
            "wins": fields.get("netbios_name_servers", "").split()}


class Test:
    def __init__(self, probe, module):
        self.probe, self.module = probe, module
        self.failures = []
        self.checks = 0

    def report(self, ns, link):
        out = json.loads(ns.run("%s %s" % (self.probe, self.module)))
        if out.get("rc") != 0 or link not in out:
            raise Failed("no record of %s in %s" % (link, out))
        return out[link]

    def acked(self, subnet):
        """The second of dnsmasq's last ACK in a subnet: its lease's end less the lease time."""
        for line in open("/run/wenlo/dnsmasq.leases"):
            expiry, _, address = line.split()[:3]
            if address.startswith("10.31.%d." % subnet):
                return int(expiry) - LEASE_TIME[subnet]
        return None

    def compare(self, step, ns, link, said, subnet=None):
        """Every field of the record against what the client said; where the client counts its lease from the
        server's ACK (subnet given), the start of the lease also against the ACK's second in the server's lease
        file (never before it) and the moment the lease was seen (never after it)."""
        seen = time.time()
        record = self.report(ns, link)
        expected = {"address": said["address"], "mask": said["mask"], "gateway": said["gateway"] or "0.0.0.0",
                    "dhcp": said["dhcp"], "server": said.get("server", "0.0.0.0") if said["dhcp"] else "0.0.0.0",
                    "wins": bool(said["wins"]), "wins1": said["wins"][0] if said["wins"] else "0.0.0.0",
                    "wins2": said["wins"][1] if len(said["wins"]) > 1 else "0.0.0.0"}
        if said["dhcp"]:
            expected["obtained"] = said["obtained"]
        self.checks += 1
        for key, value in expected.items():
            if record.get(key) != value:
                self.failures.append("%s: %s is %r, the client says %r" % (step, key, record.get(key), value))
        if said["dhcp"] and subnet is not None:
            ack = self.acked(subnet)
            if ack is None or not ack <= record["obtained"] <= seen:
                self.failures.append("%s: obtained %s, ACK at %s, seen at %d" % (step, record["obtained"], ack,
                                                                                   seen))
        print("%-52s %s" % (step, "ok" if not self.failures or not self.failures[-1].startswith(step)
                            else "differs"))

    def static(self, ns, link, address):
        """The address set statically after a release, as ifupdown does: no lease is in force for it."""
        ns.run("ip addr add %s/24 dev %s" % (address, link))
        return {"address": address, "mask": "255.255.255.0", "gateway": ns.gateway(), "dhcp": False, "wins": []}


LEASE_TIME = {1: 600, 2: 720, 3: 840, 4: 960, 5: 1080}


def mac(subnet):
    return "02:31:00:00:00:%02x" % subnet


def bound_lease(ns, link, said, after):
    """The lease a client says it holds, once it was obtained after the second `after` and its address and
    default route are set; else None."""
    if said and said["obtained"] > after and said["address"] in ns.addresses(link) and ns.gateway():
        return said
    return None


def dhclient_world(t, ns):
    link, lf, pf = "c1", "/var/lib/dhcp/dhclient.c1.leases", "/run/dhclient.c1.pid"
    command = "dhclient -4 -d -pf %s -lf %s %s" % (pf, lf, link)
    client = ns.start(command, "/run/wenlo/dhclient-1.log")

    def bound(after):
        return bound_lease(ns, link, dhclient_lease(ns, lf), after)

    first = wait_for("dhclient lease", lambda: bound(0))
    t.compare("dhclient: first lease", ns, link, first, 1)
    # A new lease of the same address: the client stopped without releasing, then started again.
    wait_past(first["obtained"])
    ns.run("dhclient -x -pf %s %s" % (pf, link))
    client.wait(timeout=CEILING)
    client = ns.start(command, "/run/wenlo/dhclient-2.log")
    again = wait_for("dhclient's new lease", lambda: bound(first["obtained"]))
    t.compare("dhclient: lease again", ns, link, again, 1)
    # The release appends a block that ends at the release.
    ns.run("dhclient -r -pf %s -lf %s %s" % (pf, lf, link))
    client.wait(timeout=CEILING)
    wait_for("dhclient's release", lambda: (dhclient_lease(ns, lf) or {}).get("expire", float("inf")) <= time.time() and
             not ns.addresses(link))
    t.compare("dhclient: released, address set statically", ns, link, t.static(ns, link, again["address"]))
    # NetworkManager takes the interface over; dhclient's file stays.
    ns.run("ip addr flush dev " + link)
    ns.start_bus()
    start_network_manager(ns, link, "internal", "3b0e1c52-8f4e-4a8b-9d51-0c1f2e3d4a51")
    taken = wait_for("NetworkManager's lease", lambda: nmcli_lease(ns, link))
    t.compare("dhclient's interface taken over by NetworkManager", ns, link, taken)


def networkd_world(t, ns):
    link = "c2"
    ns.run("mkdir -p /run/systemd/netif/links /run/systemd/netif/leases /run/systemd/netif/lldp "
           "/run/systemd/network /run/systemd/networkd.conf.d && chown -R systemd-network:systemd-network "
           "/run/systemd/netif")
    ns.run("printf '[Match]\\nName=%s\\n[Network]\\nDHCP=ipv4\\nLinkLocalAddressing=no\\nIPv6AcceptRA=no\\n"
           "[DHCPv4]\\nRequestOptions=44\\n' >/run/systemd/network/50-%s.network" % (link, link))
    ns.run("printf '[Network]\\nManageForeignRoutes=no\\n' >/run/systemd/networkd.conf.d/wenlo.conf")
    ns.start_bus()
    daemon = ns.start(NETWORKD, "/run/wenlo/networkd.log")

    def bound(after):
        return bound_lease(ns, link, networkd_lease(ns, link), after)

    first = wait_for("networkd lease", lambda: bound(0))
    t.compare("systemd-networkd: first lease", ns, link, first, 2)
    wait_past(first["obtained"])
    ns.run("networkctl renew " + link)
    renewed = wait_for("networkd's renewal", lambda: bound(first["obtained"]))
    t.compare("systemd-networkd: renewal", ns, link, renewed, 2)
    # Down, networkd releases the lease and takes the address away; then it stops, and the link comes up with
    # the address set statically.
    ns.run("networkctl down " + link)
    wait_for("networkd's release", lambda: not ns.addresses(link) and networkd_lease(ns, link) is None)
    daemon.send_signal(signal.SIGTERM)
    daemon.wait(timeout=CEILING)
    ns.run("ip link set %s up" % link)
    t.compare("systemd-networkd: released, address set statically", ns, link,
              t.static(ns, link, renewed["address"]))


def network_manager_world(t, ns, link, subnet, backend, uuid):
    ns.start_bus()
    start_network_manager(ns, link, backend, uuid)
    name = "NetworkManager (%s)" % backend
    # NetworkManager's own client counts a lease from its request, which may be in the second before the ACK.
    subnet = subnet if backend == "dhclient" else None
    first = wait_for(name + " lease", lambda: nmcli_lease(ns, link))
    t.compare(name + ": first lease", ns, link, first, subnet)
    wait_past(first["obtained"])
    ns.run("nmcli connection up wenlo-" + link)
    renewed = wait_for(name + " new lease", lambda: (lambda said: said if said and said["obtained"] >
                                                     first["obtained"] else None)(nmcli_lease(ns, link)))
    t.compare(name + ": lease again", ns, link, renewed, subnet)
    ns.run("nmcli device disconnect " + link)
    wait_for(name + " release", lambda: not ns.addresses(link))
    t.compare(name + ": disconnected, address set statically", ns, link, t.static(ns, link, renewed["address"]))


def dhcpcd_world(t, ns):
    link = "c5"
    ns.start("dhcpcd -4 -B -o netbios_name_servers " + link, "/run/wenlo/dhcpcd.log")

    def bound(after):
        # dhcpcd is asked once its store was written and the address and route are set.
        mtime = ns.mtime("/var/lib/dhcpcd/%s.lease" % link)
        if mtime is None or mtime <= after or not ns.addresses(link) or not ns.gateway():
            return None
        said = dhcpcd_lease(ns, link)
        return said if said and said["address"] in ns.addresses(link) else None

    first = wait_for("dhcpcd lease", lambda: bound(0))
    t.compare("dhcpcd: first lease", ns, link, first, 5)
    wait_past(first["obtained"])
    ns.run("dhcpcd -4 -n " + link)
    renewed = wait_for("dhcpcd's renewal", lambda: bound(first["obtained"]))
    t.compare("dhcpcd: renewal", ns, link, renewed, 5)
    ns.run("dhcpcd -4 -k " + link)
    wait_for("dhcpcd's release", lambda: not ns.addresses(link))
    t.compare("dhcpcd: released, address set statically", ns, link, t.static(ns, link, renewed["address"]))


def inside(probe, module):
    run("mount -t tmpfs tmpfs /run && mkdir -p /run/wenlo && ip link set lo up")
    worlds = {}
    for subnet, name in [(1, "dhclient"), (2, "networkd"), (3, "nm-internal"), (4, "nm-dhclient"), (5, "dhcpcd")]:
        ns = Namespace(name)
        run("ip link add s%d type veth peer name c%d && ip link set c%d netns %d" % (subnet, subnet, subnet, ns.pid))
        run("ip addr add 10.31.%d.1/24 dev s%d && ip link set s%d up" % (subnet, subnet, subnet))
        ns.run("ip link set c%d address %s && ip link set c%d up" % (subnet, mac(subnet), subnet))
        worlds[subnet] = ns
    server = ["dnsmasq", "--keep-in-foreground", "-C", "/dev/null", "--port=0", "--bind-interfaces", "--no-resolv",
              "--no-hosts", "--dhcp-authoritative", "--user=root", "--dhcp-leasefile=/run/wenlo/dnsmasq.leases",
              "--pid-file=/run/wenlo/dnsmasq.pid", "--log-dhcp", "--log-facility=/run/wenlo/dnsmasq.log"]
    for subnet, seconds in LEASE_TIME.items():
        net = "10.31.%d." % subnet
        server += ["--interface=s%d" % subnet,
                   "--dhcp-range=set:n%d,%s50,%s99,255.255.255.0,%d" % (subnet, net, net, seconds),
                   "--dhcp-option-force=tag:n%d,3,%s254" % (subnet, net),
                   "--dhcp-option-force=tag:n%d,44,%s21,%s22" % (subnet, net, net)]
    processes.append(subprocess.Popen(server, env=dict(os.environ, TZ="UTC")))
    wait_for("dnsmasq", lambda: os.path.exists("/run/wenlo/dnsmasq.pid"))

    t = Test(probe, module)
    steps = [lambda: dhclient_world(t, worlds[1]), lambda: networkd_world(t, worlds[2]),
             lambda: network_manager_world(t, worlds[3], "c3", 3, "internal",
                                           "5f1d0a4e-2b3c-4d5e-8f60-718293a4b5c6"),
             lambda: network_manager_world(t, worlds[4], "c4", 4, "dhclient",
                                           "6e2c1b5d-3a4b-4c5d-9e6f-708192a3b4c5"),
             lambda: dhcpcd_world(t, worlds[5])]
    for step in steps:
        try:
            step()
        except Failed as error:
            t.failures.append(str(error))
            print("step stopped: %s" % error)
    if t.failures:
        print("\n".join(["FAILED:"] + t.failures))
        for log in sorted(os.listdir("/run/wenlo")):
            if log.endswith(".log"):
                print("---- " + log)
                print(open(os.path.join("/run/wenlo", log), errors="replace").read()[-3000:])
        for ns in worlds.values():
            for folder in ["/var/lib/dhcp", "/var/lib/NetworkManager", "/var/lib/dhcpcd", "/run/systemd/netif/leases"]:
                print("---- %s %s\n%s" % (ns.name, folder, ns.run("ls -la --time-style=+%s " + folder, check=False)))
        return 1
    print("%d comparisons, all equal" % t.checks)
    return 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--inside":
        # The first process of its PID namespace ignores what it does not handle.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
        signal.signal(signal.SIGINT, lambda *_: sys.exit(1))
        try:
            return inside(sys.argv[2], sys.argv[3])
        finally:
            for process in reversed(processes):
                if process.poll() is None:
                    process.kill()
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    if os.geteuid() != 0:
        skip("needs root to make namespaces")
    os.environ["PATH"] = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"
    missing = [p for p in PROGRAMS if not shutil.which(p)] + ([] if os.path.exists(NETWORKD) else [NETWORKD])
    if missing:
        skip("not installed (scripts/deps.sh --test installs them): " + " ".join(missing))
    # A PID namespace whose end (this script's child ends) ends every process started in it.
    env = {k: v for k, v in os.environ.items() if not k.startswith("DBUS_")}
    # unshare, and with it everything in the namespace, ends when this process does, however it ends.
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    return subprocess.run(["unshare", "--pid", "--fork", "--kill-child", "--mount-proc", "--net", "--mount",
                           "--uts", "--ipc", "--propagation", "private", sys.executable, os.path.abspath(__file__),
                           "--inside", os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])],
                          env=env, preexec_fn=lambda: libc.prctl(pr_set_pdeathsig, signal.SIGKILL)).returncode


if __name__ == "__main__":
    sys.exit(main())
