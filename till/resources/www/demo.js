// The demo builds its buttons from this list and shows only the functions
// that the till really put on window.
var SAMPLE_RECEIPT = function (printerType, printerName, ipaddress) {
    return JSON.stringify({
        printerName: printerName, ipaddress: ipaddress, printerType: printerType, printerModel: "",
        printerWidth: 32, printerFlag: 0,
        contents: [
            { type: 2, content: DEMO_LOGO, remark: 0, paraLen: 0, para: [] },
            // Centred at double size: half the line's 32 columns, and the
            // line ends where the width is full.
            { type: 0, content: "演示餐厅", remark: 7, paraLen: 1, para: [1] },
            { type: 0, content: "欢迎光临\n", remark: 0, paraLen: 0, para: [] },
            { type: 0, content: "桌号 8    2 位\n", remark: 0, paraLen: 0, para: [] },
            { type: 0, content: "宫保鸡丁            38.00\n", remark: 0, paraLen: 0, para: [] },
            { type: 0, content: "米饭 x2              4.00\n", remark: 0, paraLen: 0, para: [] },
            { type: 0, content: "合计                42.00\n", remark: 1, paraLen: 0, para: [] },
            { type: 1, content: "", remark: 0, paraLen: 1, para: [3] },
            { type: 1, content: "", remark: 1, paraLen: 0, para: [] },
            { type: 1, content: "", remark: 2, paraLen: 3, para: [0, 25, 250] }
        ]
    });
};

var PANELS = [
    { title: "Printer (spooler)", calls: [
        ["getPrinterList", []],
        ["openPrinter", [["printer", "KovraPOS58"]]],
        ["openPrinterWithModel", [["printer", "KovraPOS58"], ["model", "58T"]]],
        ["startPrintTask", [["printer", "KovraPOS58"]]],
        ["printText", [["printer", "KovraPOS58"], ["text", "欢迎光临 KovraDine\n"], ["size", "zoomIn"]]],
        ["printTagContent", [["printer", "KovraPOS58"], ["text", "桌号 8"]]],
        ["printLogo", [["printer", "KovraPOS58"], ["image", "@logo"]]],
        ["rollPaper", [["printer", "KovraPOS58"], ["lines", 3, "int"]]],
        ["cutPaper", [["printer", "KovraPOS58"]]],
        ["openCashDraw", [["printer", "KovraPOS58"]]],
        ["endPrintTask", [["printer", "KovraPOS58"]]],
        ["closeCurPrinter", [["printer", "KovraPOS58"]]],
        ["getPrinterStatus", [["printer", "KovraPOS58"]]],
        ["checkImage", [["image", "@logo"]]]
    ]},
    { title: "Printer models", calls: [
        ["getPrinterModelList", []],
        ["getPrinterDiffConfig", [["printer", "KovraPOS58"], ["model", "58T"]]]
    ]},
    { title: "Network and kitchen printers", calls: [
        ["getIPPrinterList", []],
        ["startIPPrintTask", [["address", "127.0.0.1"], ["slot", 0, "int"]]],
        ["printTextByNet", [["slot", 0, "int"], ["text", "厨房单 #18\n"], ["size", "zoomH"]]],
        ["rollPaperByNet", [["slot", 0, "int"], ["lines", 2, "int"]]],
        ["cutPaperByNet", [["slot", 0, "int"]]],
        ["addMultiPrinterTaskItem", [["slot", 0, "int"], ["head", ""], ["text", "宫保鸡丁 x1\n"], ["size", "zoomIn"],
                                     ["feed", 3, "int"], ["cut", true, "bool"], ["alert", 1, "int"]]],
        ["printMultiKitchenTaskList", []],
        ["endIPPrintTask", []]
    ]},
    { title: "Whole receipts", calls: [
        ["printTask", [["document", "@receipt-spooler"]], "Receipt on the spooler printer"],
        ["printTask", [["document", "@receipt-network"]], "Receipt on the network printer"]
    ]},
    { title: "Customer display (serial)", calls: [
        ["listSerialPort", []],
        ["openSerialPort", [["port", "ttyUSB0"]]],
        ["sendData2SerialPort", [["lamp", 0x31, "int"], ["text", "42.00"]]],
        ["sendData2SerialPortRAW", []],
        ["closeSerialPort", []]
    ]},
    { title: "Desktop", calls: [
        ["getMonitors", []],
        ["setWindowMinisize", [["title", "KovraDine"]]],
        ["closeOtherWindow", [["title", "CustomerDisplay"]]],
        ["selectFile", []]
    ]},
    { title: "Companion processes", calls: [
        ["startNodeScript", []],
        ["endNodeScript", []],
        ["downloadUpdate", [["parameters", "--channel=stable"]]]
    ]},
    { title: "Windows", calls: [
        ["@openCustomerDisplay", []]
    ]}
];

// The virtual printer that scripts/run-demo.sh starts shows its last ticket here.
var TICKET_VIEW = "http://127.0.0.1:9180/last.png";
// Tickets are kept once the printer's connection closes, and spooler jobs
// take a moment longer, so the picture is fetched again a few times.
var TICKET_REFRESH_DELAYS = [300, 1500, 4000];

function showLastTicket() {
    var picture = document.getElementById("last-ticket");
    var caption = document.getElementById("ticket-caption");
    picture.onload = function () {
        picture.style.display = "";
        caption.textContent = "As printed by the virtual printer on 127.0.0.1:9100.";
    };
    picture.onerror = function () {
        picture.style.display = "none";
        caption.textContent = "No ticket to show: no virtual printer answers on 127.0.0.1:9180 " +
            "(./scripts/run-demo.sh starts one), or nothing was printed yet.";
    };
    picture.src = TICKET_VIEW + "?t=" + Date.now();
}

function refreshLastTicket() {
    TICKET_REFRESH_DELAYS.forEach(function (delay) { setTimeout(showLastTicket, delay); });
}

function log(text) {
    var area = document.getElementById("log");
    area.textContent += text + "\n";
    area.scrollTop = area.scrollHeight;
    console.log(text);
}

function resolve(value, inputs) {
    if (value === "@logo")
        return DEMO_LOGO;
    if (value === "@receipt-spooler")
        return SAMPLE_RECEIPT(2, inputs.printer || "KovraPOS58", "");
    if (value === "@receipt-network")
        return SAMPLE_RECEIPT(3, "", inputs.address || "127.0.0.1");
    return value;
}

function openCustomerDisplay() {
    window.open("customer-display.html", "顾客显示");
}

function addCall(fieldset, name, args, label) {
    var special = name.charAt(0) === "@";
    if (!special && typeof window[name] !== "function")
        return false;
    var row = document.createElement("div");
    row.className = "call";
    var inputs = args.map(function (arg) {
        var input = document.createElement("input");
        input.title = arg[0];
        input.placeholder = arg[0];
        input.value = String(arg[1]).charAt(0) === "@" ? "" : String(arg[1]);
        if (String(arg[1]).charAt(0) !== "@")
            row.appendChild(input);
        return { arg: arg, input: input };
    });
    var button = document.createElement("button");
    button.textContent = label || (special ? "Open the customer display" : name);
    button.onclick = function () {
        if (special)
            return openCustomerDisplay();
        var named = {};
        var values = inputs.map(function (entry) {
            var kind = entry.arg[2];
            var raw = String(entry.arg[1]).charAt(0) === "@" ? entry.arg[1] : entry.input.value;
            named[entry.arg[0]] = raw;
            if (kind === "int")
                return parseInt(raw, 10) || 0;
            if (kind === "bool")
                return raw === "true";
            return raw;
        });
        values = values.map(function (v) { return resolve(v, named); });
        var result = window[name].apply(window, values);
        log(name + " -> " + JSON.stringify(result === undefined ? "undefined" : result));
        refreshLastTicket();
    };
    row.insertBefore(button, row.firstChild);
    fieldset.appendChild(row);
    return true;
}

PANELS.forEach(function (panel) {
    var fieldset = document.createElement("fieldset");
    var legend = document.createElement("legend");
    legend.textContent = panel.title;
    fieldset.appendChild(legend);
    var any = false;
    panel.calls.forEach(function (call) {
        any = addCall(fieldset, call[0], call[1], call[2]) || any;
    });
    if (any)
        document.getElementById("panels").appendChild(fieldset);
});
showLastTicket();
log("KovraDine demo ready");
