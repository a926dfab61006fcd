import QtQuick 2.12

// The items a module puts on the host's bars (mainToolbar, statusBar). Each
// item added is recorded with its bar, area and id, and removeAll takes every
// one of them out again and destroys it, so a module only says what it adds.
// An item a bar refuses is destroyed at once and not recorded: it would
// otherwise stay inside its owner, shown where no bar put it.
QtObject {
    id: hostItems

    // The items' parent and creation context until a bar takes them.
    property var owner: null
    // What was added and not yet removed: {bar, area, id, item}, in order.
    property var entries: []

    // Makes the component's item and adds it at the end of the bar's area;
    // the item, or null when it could not be made or the bar refused it.
    function add(bar, area, component) {
        var item = component.createObject(owner)
        if (!item)
            return null
        if (!bar.addItem(area, item, -1)) {
            item.destroy()
            return null
        }
        var added = entries
        added.push({ "bar": bar, "area": area, "id": item.objectName, "item": item })
        entries = added
        return item
    }

    // Takes every recorded item off its bar, which hands it back unparented,
    // and destroys it.
    function removeAll() {
        var added = entries
        entries = []
        for (var i = 0; i < added.length; ++i) {
            var entry = added[i]
            if (entry.bar.contains(entry.id))
                entry.bar.remove(entry.id)
            entry.item.destroy()
        }
    }
}
