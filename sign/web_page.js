// Draws the sign as LED dots from the glyph bits the simulator serves and
// follows its frame stream; reconnects by itself when the simulator restarts.
'use strict';
(() => {
    const COLUMNS = 20;
    const ROWS = 5;
    const GLYPH_WIDTH = 8;
    const GAP = 1;      // unlit dot pitches between cells
    const MARGIN = 1;   // dot pitches around the sign
    const DOT_RADIUS = 0.42;   // of the pitch
    const UNLIT_ALPHA = 0.13;
    const COLOURS = { amber: [255, 176, 0], red: [255, 48, 32], green: [64, 255, 96], white: [240, 240, 240] };
    const ARRIVALS_KEPT = 4000;

    const canvas = document.getElementById('sign');
    const context = canvas.getContext('2d');
    const text = (id, value, on) => {
        const el = document.getElementById(id);
        el.textContent = value;
        if (on !== undefined) el.className = on ? 'on' : 'off';
    };

    const view = {
        glyphs: null,
        glyphHeight: 0,
        cells: new Uint8Array(COLUMNS * ROWS),
        streamOpen: false,
        game: false,
        frames: 0,
        resyncs: 0,
        fps: 0,
        events: 0,           // frame events drawn on this page
        arrivals: [],        // [frames, Date.now()] for each frame drawn
        colour: 'amber',
    };

    const dotsWide = () => COLUMNS * GLYPH_WIDTH + (COLUMNS - 1) * GAP + 2 * MARGIN;
    const dotsHigh = () => ROWS * view.glyphHeight + (ROWS - 1) * GAP + 2 * MARGIN;
    const pitch = () => canvas.width / dotsWide();

    // A cell's top left corner, on whole canvas pixels so each cell is drawn sharp.
    const cellOrigin = (column, row) => [Math.round((MARGIN + column * (GLYPH_WIDTH + GAP)) * pitch()),
                                         Math.round((MARGIN + row * (view.glyphHeight + GAP)) * pitch())];

    // The centre of one dot in canvas pixels: cell (column, row), pixel (x, y) of its glyph.
    const dotCentre = (column, row, x, y) => {
        const [left, top] = cellOrigin(column, row);
        return [left + (x + 0.5) * pitch(), top + (y + 0.5) * pitch()];
    };

    const lit = (byte, x, y) => (view.glyphs[byte * view.glyphHeight + y] & (0x80 >> x)) !== 0;

    // Each glyph's dots drawn once per size and colour; a frame is then 100 copies.
    let glyphImages = new Map();

    function glyphImage(byte) {
        let image = glyphImages.get(byte);
        if (image) return image;
        const p = pitch();
        image = document.createElement('canvas');
        image.width = Math.ceil(GLYPH_WIDTH * p);
        image.height = Math.ceil(view.glyphHeight * p);
        const dots = image.getContext('2d');
        const [r, g, b] = COLOURS[view.colour];
        const litDots = new Path2D();
        const unlitDots = new Path2D();
        for (let y = 0; y < view.glyphHeight; ++y) {
            for (let x = 0; x < GLYPH_WIDTH; ++x) {
                const path = lit(byte, x, y) ? litDots : unlitDots;
                path.moveTo((x + 0.5 + DOT_RADIUS) * p, (y + 0.5) * p);
                path.arc((x + 0.5) * p, (y + 0.5) * p, DOT_RADIUS * p, 0, 2 * Math.PI);
            }
        }
        dots.fillStyle = `rgba(${r}, ${g}, ${b}, ${UNLIT_ALPHA})`;
        dots.fill(unlitDots);
        dots.fillStyle = `rgb(${r}, ${g}, ${b})`;
        dots.fill(litDots);
        glyphImages.set(byte, image);
        return image;
    }

    function draw() {
        if (!view.glyphs) return;
        context.fillStyle = '#0b0b0b';
        context.fillRect(0, 0, canvas.width, canvas.height);
        for (let row = 0; row < ROWS; ++row) {
            for (let column = 0; column < COLUMNS; ++column) {
                const [left, top] = cellOrigin(column, row);
                context.drawImage(glyphImage(view.cells[row * COLUMNS + column]), left, top);
            }
        }
    }

    // Backing store in device pixels, so the dots stay sharp on dense screens.
    function fitCanvas(deviceWidth) {
        if (!view.glyphHeight) return;
        canvas.style.aspectRatio = `${dotsWide()} / ${dotsHigh()}`;
        // Wide as the window allows, yet short enough to leave the status in view.
        canvas.style.maxWidth = `calc((100vh - 8em) * ${dotsWide() / dotsHigh()})`;
        const width = Math.max(1, Math.round(deviceWidth || canvas.clientWidth * (window.devicePixelRatio || 1)));
        const height = Math.max(1, Math.round(width * dotsHigh() / dotsWide()));
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
            glyphImages = new Map();
        }
        draw();
    }

    new ResizeObserver((entries) => {
        const box = entries[0].devicePixelContentBoxSize;
        fitCanvas(box ? box[0].inlineSize : 0);
    }).observe(canvas);

    function showStatus() {
        text('link', view.streamOpen ? 'Simulator running' : 'Simulator not running: showing the last frame',
             view.streamOpen);
        text('game', view.streamOpen && view.game ? 'Game connected' : 'Game gone', view.streamOpen && view.game);
        text('fps', `${view.fps.toFixed(1)} fps`);
        const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;
        text('frames', plural(view.frames, 'frame'));
        text('resyncs', `${plural(view.resyncs, 'packet')} resynced`);
    }

    // Frames per second from the simulator's own count, sampled once a second.
    let sample = { frames: 0, time: performance.now() };
    setInterval(() => {
        const now = performance.now();
        const counted = view.frames - sample.frames;
        view.fps = view.streamOpen && counted > 0 ? counted * 1000 / (now - sample.time) : 0;
        sample = { frames: view.frames, time: now };
        showStatus();
    }, 1000);

    // The count of the frame last drawn; a new stream (a restarted simulator
    // counts from zero again) draws its first frame whatever its count.
    let drawnFrames = -1;

    function onEvent(message) {
        const event = JSON.parse(message.data);
        view.game = event.game;
        view.resyncs = event.resyncs;
        // A restarted simulator counts from zero again.
        if (event.frames < view.frames) sample = { frames: 0, time: performance.now() };
        view.frames = event.frames;
        if (event.frames > 0 && event.frames !== drawnFrames && event.cells.length === 2 * view.cells.length) {
            for (let i = 0; i < view.cells.length; ++i) {
                view.cells[i] = parseInt(event.cells.substr(2 * i, 2), 16);
            }
            drawnFrames = event.frames;
            draw();
            ++view.events;
            view.arrivals.push([event.frames, Date.now()]);
            if (view.arrivals.length > ARRIVALS_KEPT) view.arrivals.splice(0, view.arrivals.length - ARRIVALS_KEPT);
        }
        showStatus();
    }

    function connect() {
        const stream = new EventSource('/stream');
        stream.onopen = () => {
            drawnFrames = -1;
            view.streamOpen = true;
            showStatus();
        };
        stream.onmessage = onEvent;
        stream.onerror = () => {
            view.streamOpen = false;
            showStatus();
            // The browser retries a dropped stream itself, but not one refused outright.
            if (stream.readyState === EventSource.CLOSED) setTimeout(connect, 2000);
        };
    }

    async function loadGlyphs() {
        for (;;) {
            try {
                const answer = await fetch('/glyphs.bin', { cache: 'no-store' });
                const bytes = new Uint8Array(await answer.arrayBuffer());
                if (answer.ok && bytes.length > 0 && bytes.length % 256 === 0) {
                    view.glyphs = bytes;
                    view.glyphHeight = bytes.length / 256;
                    return;
                }
            } catch (e) {
                // The simulator is not up yet; try again below.
            }
            await new Promise((done) => setTimeout(done, 2000));
        }
    }

    const colourChoice = document.getElementById('colour');
    try {
        const kept = window.localStorage.getItem('signColour');
        if (kept in COLOURS) view.colour = kept;
    } catch (e) {
        // No storage: the default colour stays.
    }
    colourChoice.value = view.colour;
    colourChoice.addEventListener('change', () => {
        view.colour = colourChoice.value in COLOURS ? colourChoice.value : 'amber';
        glyphImages = new Map();
        try {
            window.localStorage.setItem('signColour', view.colour);
        } catch (e) {
            // Not kept; it still applies now.
        }
        draw();
    });

    document.getElementById('save').addEventListener('click', () => {
        canvas.toBlob((blob) => {
            if (!blob) return;
            const link = document.createElement('a');
            link.href = URL.createObjectURL(blob);
            link.download = 'marshdash-sign.png';
            link.click();
            setTimeout(() => URL.revokeObjectURL(link.href), 10000);
        }, 'image/png');
    });

    // For tests and measurements: the page's state and where each dot is drawn.
    window.signView = { view, dotCentre, colours: COLOURS, dotsWide, dotsHigh };

    showStatus();
    loadGlyphs().then(() => {
        fitCanvas(0);
        connect();
    });
})();
