#!/usr/bin/python3
# A scripted Bluetooth daemon for tests: owns "org.bluez" on the bus named by
# DBUS_SYSTEM_BUS_ADDRESS and offers one adapter (hci0) whose power and host mode can be
# switched, and, once a discovery starts, one Low Energy device with an RSSI and the service
# UUIDs given on the command line, plus any further plain LE devices named with --extra-device
# (RSSI 0: none reported). Prints "READY" when the name is owned; stops on stdin EOF.
#
#   bluez_scripted.py [--device-name RX1] [--device-address AA:BB:CC:DD:EE:01] [--rssi -48]
#                     [--uuid <service uuid>]... [--powered 0|1] [--gatt] [--bridge-udp PORT]
#                     [--extra-device NAME,ADDRESS,RSSI]... [--mode-delay-ms MS]
#
# Each request to switch the adapter's power or discoverable mode is printed as
# "SET <Powered|Discoverable> <0|1>" when it arrives, and takes effect MS later (at once by
# default). A line "MARK" on stdin is printed back, after everything printed before it.
#
# With --gatt the device offers the Nordic UART service; each write to its write
# characteristic is printed as "WRITE <size> <hex>", and a line "NOTIFY <hex>" on stdin makes
# the device notify those bytes on its read characteristic.
#
# RFCOMM: a client registers a profile with ProfileManager1 and asks the device to connect it;
# the script hands the client one end of a socket pair. Bytes from the client are printed as
# "RFCOMM <size> <hex>", and a line "SEND <hex>" on stdin sends bytes to it.
#
# With --bridge-udp PORT the device relays both ways to a UDP vehicle on 127.0.0.1:PORT.
# A line "DROP" on stdin disconnects the device as if it went out of range; "CONNECT" connects it
# as another program on the computer would.
import argparse
import socket
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PROPS = "org.freedesktop.DBus.Properties"
OBJMGR = "org.freedesktop.DBus.ObjectManager"
ADAPTER = "org.bluez.Adapter1"
DEVICE = "org.bluez.Device1"
ADAPTER_PATH = "/org/bluez/hci0"


class PropertyObject(dbus.service.Object):
    def __init__(self, bus, path, interface, props):
        super().__init__(bus, path)
        self.interface = interface
        self.props = props

    def set_props(self, changed):
        self.props.update(changed)
        self.PropertiesChanged(self.interface, changed, [])

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.props[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.props if interface == self.interface else {}

    @dbus.service.method(PROPS, in_signature="ssv")
    def Set(self, interface, name, value):
        self.on_set(name, value)

    def on_set(self, name, value):
        # A real adapter answers a little later; so does this one, from the main loop.
        GLib.idle_add(lambda: self.set_props({name: value}) and False)

    @dbus.service.signal(PROPS, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


class Adapter(PropertyObject):
    def __init__(self, bus, root, args):
        super().__init__(bus, ADAPTER_PATH, ADAPTER, {
            "Address": dbus.String("00:1A:7D:DA:71:13"),
            "AddressType": dbus.String("public"),
            "Name": dbus.String("scripted-hci0"),
            "Alias": dbus.String("scripted-hci0"),
            "Class": dbus.UInt32(0),
            "Powered": dbus.Boolean(args.powered == 1),
            "Discoverable": dbus.Boolean(False),
            "DiscoverableTimeout": dbus.UInt32(0),
            "Pairable": dbus.Boolean(True),
            "PairableTimeout": dbus.UInt32(0),
            "Discovering": dbus.Boolean(False),
            "UUIDs": dbus.Array([], signature="s"),
        })
        self.root = root
        self.args = args
        self.device = None
        self.extras = []

    def on_set(self, name, value):
        if name not in ("Powered", "Discoverable"):
            super().on_set(name, value)
            return
        # Each change of power or mode the adapter is asked for, as it arrives.
        print("SET", name, int(bool(value)), flush=True)
        delay = self.args.mode_delay_ms
        if delay:
            GLib.timeout_add(delay, lambda: self.set_props({name: value}) and False)
        else:
            super().on_set(name, value)

    @dbus.service.method(ADAPTER, in_signature="a{sv}")
    def SetDiscoveryFilter(self, properties):
        pass

    @dbus.service.method(ADAPTER, out_signature="as")
    def GetDiscoveryFilters(self):
        return ["UUIDs", "RSSI", "Transport", "DuplicateData"]

    @dbus.service.method(ADAPTER)
    def StartDiscovery(self):
        if not self.props["Powered"]:
            raise dbus.exceptions.DBusException("Resource Not Ready", name="org.bluez.Error.NotReady")
        self.set_props({"Discovering": dbus.Boolean(True)})
        GLib.idle_add(self._announce)

    @dbus.service.method(ADAPTER)
    def StopDiscovery(self):
        self.set_props({"Discovering": dbus.Boolean(False)})

    @dbus.service.method(ADAPTER, in_signature="o")
    def RemoveDevice(self, path):
        pass

    def _device_props(self, name, address, rssi, uuids):
        return {
            "Address": dbus.String(address),
            "AddressType": dbus.String("public"),
            "Name": dbus.String(name),
            "Alias": dbus.String(name),
            "Adapter": dbus.ObjectPath(ADAPTER_PATH),
            "Paired": dbus.Boolean(False),
            "Connected": dbus.Boolean(False),
            "Trusted": dbus.Boolean(False),
            "Blocked": dbus.Boolean(False),
            "LegacyPairing": dbus.Boolean(False),
            "ServicesResolved": dbus.Boolean(False),
            "RSSI": dbus.Int16(rssi),
            "UUIDs": dbus.Array(uuids, signature="s"),
        }

    def _add_device(self, props):
        path = ADAPTER_PATH + "/dev_" + str(props["Address"]).replace(":", "_")
        device = Device(self.bus_ref, path, DEVICE, props)
        self.root.objects.append(device)
        self.root.InterfacesAdded(dbus.ObjectPath(path), {DEVICE: props})
        return device

    def _announce(self):
        a = self.args
        if self.device is None:
            self.device = self._add_device(self._device_props(a.device_name, a.device_address, a.rssi, a.uuid))
            path = self.device.__dbus_object_path__
            if self.args.gatt:
                self.gatt = nordic_gatt(self.bus_ref, path)
                for obj in self.gatt:
                    self.root.objects.append(obj)
                    self.root.InterfacesAdded(dbus.ObjectPath(obj.__dbus_object_path__), {obj.interface: obj.props})
            for extra in a.extra_device:
                name, address, rssi = extra.split(",")
                self.extras.append(self._add_device(self._device_props(name, address, int(rssi), [])))
        else:
            self.device.set_props({"RSSI": dbus.Int16(a.rssi)})
        return False


class Device(PropertyObject):
    @dbus.service.method(DEVICE)
    def Connect(self):
        self.set_props({"Connected": dbus.Boolean(True)})
        GLib.idle_add(lambda: self.set_props({"ServicesResolved": dbus.Boolean(True)}) and False)

    @dbus.service.method(DEVICE)
    def Disconnect(self):
        self.set_props({"ServicesResolved": dbus.Boolean(False), "Connected": dbus.Boolean(False)})

    @dbus.service.method(DEVICE, in_signature="s")
    def ConnectProfile(self, uuid):
        profile = PROFILES.get(uuid.lower())
        if profile is None:
            raise dbus.exceptions.DBusException("Profile not registered", name="org.bluez.Error.NotAvailable")
        sender, path = profile
        ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        RFCOMM["socket"] = ours
        GLib.io_add_watch(ours.fileno(), GLib.IO_IN | GLib.IO_HUP, rfcomm_readable)
        obj = self.connection.get_object(sender, path, introspect=False)
        obj.NewConnection(dbus.ObjectPath(self.__dbus_object_path__), dbus.types.UnixFd(theirs.fileno()), dbus.Dictionary({}, signature="sv"),
                          dbus_interface="org.bluez.Profile1",
                          reply_handler=lambda *a: None, error_handler=lambda e: print("PROFILE-ERROR", e, flush=True))
        theirs.close()

    @dbus.service.method(DEVICE)
    def Pair(self):
        pass

    @dbus.service.method(DEVICE)
    def CancelPairing(self):
        pass


GATT_SERVICE = "org.bluez.GattService1"
GATT_CHAR = "org.bluez.GattCharacteristic1"
GATT_DESC = "org.bluez.GattDescriptor1"


class Characteristic(PropertyObject):
    @dbus.service.method(GATT_CHAR, in_signature="a{sv}", out_signature="ay")
    def ReadValue(self, options):
        return self.props["Value"]

    @dbus.service.method(GATT_CHAR, in_signature="aya{sv}")
    def WriteValue(self, value, options):
        # The test reads each write's size from here.
        print("WRITE %d %s" % (len(value), bytes(value).hex()), flush=True)
        bridge_send(bytes(value))

    @dbus.service.method(GATT_CHAR)
    def StartNotify(self):
        self.set_props({"Notifying": dbus.Boolean(True)})

    @dbus.service.method(GATT_CHAR)
    def StopNotify(self):
        self.set_props({"Notifying": dbus.Boolean(False)})


class Descriptor(PropertyObject):
    @dbus.service.method(GATT_DESC, in_signature="a{sv}", out_signature="ay")
    def ReadValue(self, options):
        return self.props["Value"]

    @dbus.service.method(GATT_DESC, in_signature="aya{sv}")
    def WriteValue(self, value, options):
        self.props["Value"] = dbus.Array(value, signature="y")


def nordic_gatt(bus, device_path):
    """The Nordic UART service: read characteristic (notify) and write characteristic."""
    service_path = device_path + "/service0010"
    service = PropertyObject(bus, service_path, GATT_SERVICE, {
        "UUID": dbus.String("6e400001-b5a3-f393-e0a9-e50e24dcca9e"),
        "Device": dbus.ObjectPath(device_path),
        "Primary": dbus.Boolean(True),
        "Includes": dbus.Array([], signature="o"),
    })
    read = Characteristic(bus, service_path + "/char0011", GATT_CHAR, {
        "UUID": dbus.String("6e400003-b5a3-f393-e0a9-e50e24dcca9e"),
        "Service": dbus.ObjectPath(service_path),
        "Value": dbus.Array([], signature="y"),
        "Notifying": dbus.Boolean(False),
        "Flags": dbus.Array(["notify"], signature="s"),
    })
    cccd = Descriptor(bus, service_path + "/char0011/desc0013", GATT_DESC, {
        "UUID": dbus.String("00002902-0000-1000-8000-00805f9b34fb"),
        "Characteristic": dbus.ObjectPath(service_path + "/char0011"),
        "Value": dbus.Array([0, 0], signature="y"),
    })
    write = Characteristic(bus, service_path + "/char0014", GATT_CHAR, {
        "UUID": dbus.String("6e400002-b5a3-f393-e0a9-e50e24dcca9e"),
        "Service": dbus.ObjectPath(service_path),
        "Value": dbus.Array([], signature="y"),
        "Flags": dbus.Array(["write", "write-without-response"], signature="s"),
    })
    return [service, read, cccd, write]


# Profiles registered by clients: uuid -> (client bus name, profile object path).
PROFILES = {}
# The ground station's end of the RFCOMM stream is the client's; ours is kept here.
RFCOMM = {}


def rfcomm_readable(fd, condition):
    data = RFCOMM["socket"].recv(4096) if condition & GLib.IO_IN else b""
    if not data:
        return False
    print("RFCOMM %d %s" % (len(data), data.hex()), flush=True)
    bridge_send(data)
    return True


# With --bridge-udp the device is a radio in front of a UDP vehicle: what the ground station
# writes goes to the vehicle, and what the vehicle sends comes back as notifications (LE) or on
# the RFCOMM stream (classic).
BRIDGE = {}


def bridge_send(data):
    if "socket" in BRIDGE:
        BRIDGE["socket"].sendto(data, ("127.0.0.1", BRIDGE["port"]))


def bridge_readable(fd, condition):
    data = BRIDGE["socket"].recv(65536)
    if "socket" in RFCOMM:
        RFCOMM["socket"].sendall(data)
    gatt = getattr(BRIDGE["adapter"], "gatt", None)
    if gatt:
        gatt[1].set_props({"Value": dbus.Array(data, signature="y")})
    return True


class ProfileManager(dbus.service.Object):
    @dbus.service.method("org.bluez.ProfileManager1", in_signature="osa{sv}", sender_keyword="sender")
    def RegisterProfile(self, path, uuid, options, sender=None):
        PROFILES[uuid.lower()] = (sender, path)

    @dbus.service.method("org.bluez.ProfileManager1", in_signature="o")
    def UnregisterProfile(self, path):
        for uuid, (sender, registered) in list(PROFILES.items()):
            if registered == path:
                del PROFILES[uuid]


class Root(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/")
        self.objects = []

    @dbus.service.method(OBJMGR, out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        result = {}
        for obj in self.objects:
            if obj is not None:
                result[dbus.ObjectPath(obj.__dbus_object_path__)] = {obj.interface: obj.props}
        result[dbus.ObjectPath("/org/bluez")] = {"org.bluez.ProfileManager1": {}, "org.bluez.AgentManager1": {}}
        return result

    @dbus.service.signal(OBJMGR, signature="oa{sa{sv}}")
    def InterfacesAdded(self, path, interfaces):
        pass

    @dbus.service.signal(OBJMGR, signature="oas")
    def InterfacesRemoved(self, path, interfaces):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--device-name", default="RX1")
    parser.add_argument("--device-address", default="AA:BB:CC:DD:EE:01")
    parser.add_argument("--rssi", type=int, default=-48)
    parser.add_argument("--uuid", action="append", default=[])
    parser.add_argument("--powered", type=int, default=1)
    parser.add_argument("--mode-delay-ms", type=int, default=0, help="how long power and mode changes take")
    parser.add_argument("--gatt", action="store_true", help="offer the Nordic UART service on the device")
    parser.add_argument("--bridge-udp", type=int, default=0, help="UDP port of a vehicle to bridge to")
    parser.add_argument("--extra-device", action="append", default=[], help="NAME,ADDRESS,RSSI of a further LE device")
    args = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    import os
    bus = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
    name = dbus.service.BusName("org.bluez", bus)
    root = Root(bus)
    profiles = ProfileManager(bus, "/org/bluez")
    adapter = Adapter(bus, root, args)
    adapter.bus_ref = bus
    root.objects = [adapter]

    if args.bridge_udp:
        BRIDGE["socket"] = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        BRIDGE["socket"].bind(("127.0.0.1", 0))
        BRIDGE["port"] = args.bridge_udp
        BRIDGE["adapter"] = adapter
        GLib.io_add_watch(BRIDGE["socket"].fileno(), GLib.IO_IN, bridge_readable)

    loop = GLib.MainLoop()
    def command(*unused):
        # "NOTIFY <hex>": the device notifies these bytes on the read characteristic.
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if words and words[0] == "DROP" and adapter.device is not None:
            # The device goes out of range; a later Connect brings it back.
            adapter.device.set_props({"ServicesResolved": dbus.Boolean(False), "Connected": dbus.Boolean(False)})
        if words and words[0] == "MARK":
            print("MARK", flush=True)
        if words and words[0] == "CONNECT" and adapter.device is not None:
            # Something else on the computer connects the device.
            adapter.device.set_props({"Connected": dbus.Boolean(True)})
        if words and words[0] == "SEND" and "socket" in RFCOMM:
            RFCOMM["socket"].sendall(bytes.fromhex(words[1]))
        if words and words[0] == "NOTIFY" and getattr(adapter, "gatt", None):
            value = dbus.Array(bytes.fromhex(words[1]), signature="y")
            adapter.gatt[1].set_props({"Value": value})
        return True
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    print("READY", flush=True)
    loop.run()
    del name


if __name__ == "__main__":
    main()
