/*
 * Added to the demo page by the soak bench (bench/soak/soak.py): checks the
 * score changes the board page is handed (none lost, none backwards), and
 * reports them with the board's state through the client's serverJS
 * "writeini" into config.ini, [soak] report, once a second. `page` tells one
 * load of the page from the next. An envelope {"c":"soak","a":"hang"} makes
 * the page loop for ever, {"c":"soak","a":"balloon"} makes it allocate
 * without end: what the client's guards are measured against.
 */
(function () {
  'use strict';
  var page = String(Date.now()) + '-' + String(Math.random()).slice(2, 10);
  var seen = { count: 0, first: null, last: null, gaps: 0, backwards: 0, conns: 0 };
  var hoard = [];
  var board = window.clientJS2;

  window.clientJS2 = function (message) {
    var data = message && message.data;
    if (message && message.c === 'soak') {
      if (message.a === 'hang') for (;;) {}
      if (message.a === 'balloon') {
        setInterval(function () {
          var block = new Float64Array(1310720); // 10 MB
          block.fill(hoard.length + 0.5);
          hoard.push(block);
        }, 100);
      }
      return undefined;
    }
    if (message && message.c === 'sys' && message.a === 'conn') {
      // A restarted server numbers its changes afresh.
      seen.conns += 1;
      seen.last = null;
    }
    if (message && message.c === 'board' && message.a === 'score' && data &&
        typeof data.seq === 'number') {
      if (seen.first === null) seen.first = data.seq;
      if (seen.last !== null) {
        if (data.seq <= seen.last) seen.backwards += 1;
        else seen.gaps += data.seq - seen.last - 1;
      }
      seen.last = data.seq;
      seen.count += 1;
    }
    return board(message);
  };

  function report() {
    var state = window.__board;
    if (!state || typeof window.serverJS !== 'function') return;
    window.serverJS(JSON.stringify({
      c: 'sys',
      a: 'writeini',
      data: {
        node: 'soak',
        key: 'report',
        value: JSON.stringify({
          page: page, at: Date.now(), count: seen.count, first: seen.first, last: seen.last,
          gaps: seen.gaps, backwards: seen.backwards, conns: seen.conns,
          rows: state.rows.length, lastSeq: state.lastSeq, connected: state.connected,
          handlerErrors: state.handlerErrors,
        }),
      },
    }));
  }

  report();
  setInterval(report, 1000);
})();
