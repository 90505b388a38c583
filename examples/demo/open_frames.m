function clip = open_frames(source, max_frames, max_width)
% OPEN_FRAMES  A clip to read frame by frame: the images of a folder (PNG,
%   JPEG, BMP, TIFF or GIF) in natural order (2.png before 10.png), or a video
%   file that ffmpeg can decode.
%   MAX_FRAMES  keep the first this many frames (0 or Inf: all of them)
%   MAX_WIDTH   shrink wider frames to this many pixels (0 or Inf: never)
%   CLIP.height, CLIP.width, CLIP.frames  the size of the frames as read
%   CLIP.read(first, last)  frames FIRST to LAST as height x width x 3 x n
%                           RGB doubles in [0, 1]
%   CLIP.notes  one line for every cap that applied, saying how to lift it
%   CLIP.what   the source, for messages
%   A video is decoded once, as 8-bit RGB, into a temporary file that is
%   removed when the last copy of CLIP is cleared.
if nargin < 2 || isempty(max_frames) || max_frames <= 0
  max_frames = Inf;
end
if nargin < 3 || isempty(max_width) || max_width <= 0
  max_width = Inf;
end
if exist(source, 'dir') == 7
  clip = open_folder(source, max_frames, max_width);
elseif exist(source, 'file') == 2
  clip = open_video(source, max_frames, max_width);
else
  error('demo:frames', 'No such folder or video file: %s', source);
end
end

function clip = open_folder(folder, max_frames, max_width)
files = {};
for ext = {'png', 'jpg', 'jpeg', 'bmp', 'tif', 'tiff', 'gif'}
  for pattern = {lower(ext{1}), upper(ext{1})}
    found = dir(fullfile(folder, ['*.' pattern{1}]));
    files = [files, {found.name}]; %#ok<AGROW>
  end
end
files = natural_order(unique(files));   % a case-blind file system lists some twice
if isempty(files)
  error('demo:frames', 'No images (png, jpg, bmp, tif, gif) in %s', folder);
end
available = numel(files);
files = files(1:min(available, max_frames));
first = read_image(fullfile(folder, files{1}));
[h, w, ~] = size(first);
clip.what = folder;
clip.notes = cap_notes(available, numel(files), 'images', w, h, max_width);
[clip.height, clip.width] = shrunk_size(h, w, max_width);
clip.frames = numel(files);
clip.read = @(a, b) read_images(folder, files, a, b, [h w], max_width);
end

function video = read_images(folder, files, first, last, shape, max_width)
video = zeros(0, 0, 3, 0);
for k = first:last
  img = read_image(fullfile(folder, files{k}));
  if ~isequal([size(img, 1) size(img, 2)], shape)
    error('demo:frames', '%s is not of the size of %s', files{k}, files{1});
  end
  if size(img, 2) > max_width
    img = resize(img, max_width);
  end
  if k == first
    video = zeros([size(img) last - first + 1]);
  end
  video(:, :, :, k - first + 1) = img;
end
end

function img = read_image(path)
[img, map] = imread(path);
if ~isempty(map)
  img = ind2rgb(img, map);
elseif isinteger(img)
  img = double(img) / double(intmax(class(img)));
else
  img = double(img);
end
if size(img, 3) == 1
  img = repmat(img, [1 1 3]);
end
img = img(:, :, 1:3);
end

function names = natural_order(names)
% Runs of digits compare as numbers: each is padded with zeros to one width
% before the names are sorted as text.
keys = names;
for k = 1:numel(names)
  [digits, rest] = regexp(lower(names{k}), '\d+', 'match', 'split');
  key = rest{1};
  for j = 1:numel(digits)
    d = regexprep(digits{j}, '^0+(?=\d)', '');
    key = [key, repmat('0', 1, max(0, 24 - numel(d))), d, rest{j + 1}]; %#ok<AGROW>
  end
  keys{k} = key;
end
[~, order] = sort(keys);   % stable: equal keys ("01", "1") keep their text order
names = names(order);
end

function clip = open_video(path, max_frames, max_width)
% Paths reach ffmpeg quoted for the shell and prefixed with "file:", so that
% no name is read as an option, a protocol or shell syntax.
need_tool('ffprobe');
need_tool('ffmpeg');
input = ['file:' absolute(path)];
[status, text] = system(['ffprobe -v error -select_streams v:0 -count_packets ' ...
                         '-show_entries stream=width,height,nb_read_packets,nb_frames' ...
                         ':stream_side_data=rotation:stream_tags=rotate ' ...
                         '-of default=noprint_wrappers=1 ' shell_quote(input) ' 2>&1']);
w = probed(text, 'width');
h = probed(text, 'height');
available = probed(text, 'nb_read_packets');
listed = probed(text, 'nb_frames');
if status ~= 0 || isnan(w) || isnan(h)
  error('demo:frames', 'ffmpeg cannot read a video in %s%s', path, reported(text));
end
% The probe gives the size as stored; ffmpeg turns the frames as players
% show them, so a quarter turn (phones tag their videos so) swaps the sides.
turn = probed(text, 'rotation');
if isnan(turn)
  turn = probed(text, 'TAG:rotate');
end
if mod(turn, 180) == 90
  [w, h] = deal(h, w);
end
[clip.height, clip.width] = shrunk_size(h, w, max_width);
filter = '';
if w > max_width
  filter = sprintf('-vf scale=%d:%d:flags=area ', clip.width, clip.height);
end
limit = '';
if isfinite(max_frames)
  limit = sprintf('-frames:v %d ', max_frames);
end
raw = [tempname() '.rgb'];
holder = temporary_file(raw);
% ffmpeg's messages go to the terminal as before (its progress among them)
% and to a file, so that a failure can say what ffmpeg said.
log_file = [tempname() '.log'];
log_holder = temporary_file(log_file);
exit_file = [tempname() '.status'];
exit_holder = temporary_file(exit_file);
command = ['{ ffmpeg -nostdin -hide_banner -loglevel error -stats -i ' shell_quote(input) ...
           ' -map 0:v:0 -vsync passthrough ' limit filter ...
           '-f rawvideo -pix_fmt rgb24 -y ' shell_quote(raw) ' 2>&1; echo $? > ' shell_quote(exit_file) ...
           '; } | tee ' shell_quote(log_file) ' >&2'];
system(command);
said = '';
if exist(log_file, 'file') == 2
  said = fileread(log_file);
end
if exist(exit_file, 'file') ~= 2 || ~strcmp(strtrim(fileread(exit_file)), '0')
  error('demo:frames', 'ffmpeg could not decode %s%s', path, reported(said));
end
info = dir(raw);
bytes_per_frame = 3 * clip.width * clip.height;
clip.frames = floor(info.bytes / bytes_per_frame);
if clip.frames < 1
  error('demo:frames', 'No frames decoded from %s%s', path, reported(said));
end
if isnan(available)
  available = clip.frames;
end
clip.what = path;
clip.notes = {};
% Fewer frames than the file holds and than asked for: it ended early.
expected = max(available, listed);
if clip.frames < min(expected, max_frames)
  clip.notes{end + 1} = sprintf(['the video ended early or failed to decode after frame %d ' ...
                                 'of %d%s'], clip.frames, expected, reported(said));
  available = clip.frames;
end
clip.notes = [clip.notes, cap_notes(available, clip.frames, 'frames', w, h, max_width)];
clip.read = @(a, b) read_raw(holder, raw, a, b, clip.height, clip.width);
end

function text = reported(messages)
% What ffmpeg or ffprobe said, its errors only, on one line: ': ...', or a
% note that it said nothing. ffmpeg's own verdicts (no [decoder] prefix)
% come first; a message repeated at other offsets counts once.
lines = strtrim(strsplit(messages, {sprintf('\r'), sprintf('\n')}));
lines = lines(~cellfun(@isempty, lines));
lines = lines(cellfun(@isempty, regexp(lines, '^[A-Za-z_:]+=', 'once')));
lines = regexprep(lines, ' @ 0x[0-9a-fA-F]+\]', ']');
keys = regexprep(lines, '0x[0-9a-fA-F]+', '0x');
[~, first] = unique(keys, 'first');
lines = lines(sort(first));
own = cellfun(@isempty, regexp(lines, '^\[', 'once'));
lines = [lines(own), lines(~own)];
if isempty(lines)
  text = ' (ffmpeg reported no error)';
else
  text = [': ' strjoin(lines(1:min(end, 3)), '; ')];
  if numel(lines) > 3
    text = sprintf('%s (and %d more)', text, numel(lines) - 3);
  end
end
end

function video = read_raw(~, raw, first, last, h, w)
% HOLDER, the first argument, keeps the temporary file alive with the clip.
fid = fopen(raw, 'r');
closer = onCleanup(@() fclose(fid));
n = last - first + 1;
fseek(fid, (first - 1) * 3 * w * h, 'bof');
bytes = fread(fid, [3 * w * h, n], 'uint8=>uint8');
video = permute(reshape(double(bytes) / 255, 3, w, h, n), [3 2 1 4]);
end

function holder = temporary_file(path)
holder = onCleanup(@() delete_if_there(path));
end

function delete_if_there(path)
if exist(path, 'file') == 2
  delete(path);
end
end

function notes = cap_notes(available, kept, unit, w, h, max_width)
notes = {};
if kept < available
  notes{end + 1} = sprintf(['kept the first %d of %d %s (MAX_FRAMES=%d; ' ...
                            'MAX_FRAMES=0 keeps all)'], kept, available, unit, kept);
end
if w > max_width
  [sh, sw] = shrunk_size(h, w, max_width);
  notes{end + 1} = sprintf('shrunk %dx%d to %dx%d (WIDTH=%d; WIDTH=0 keeps the full size)', ...
                           w, h, sw, sh, max_width);
end
end

function [h, w] = shrunk_size(h, w, max_width)
if w > max_width
  h = max(1, round(h * max_width / w));
  w = max_width;
end
end

function v = probed(text, name)
v = NaN;
found = regexp(text, ['^' name '=(-?\d+)'], 'tokens', 'once', 'lineanchors');
if ~isempty(found)
  v = str2double(found{1});
end
end

function q = shell_quote(s)
q = ['''' strrep(s, '''', '''\''''') ''''];
end

function p = absolute(path)
if ~isempty(regexp(path, '^(/|[A-Za-z]:[\\/])', 'once'))
  p = path;
else
  p = fullfile(pwd(), path);
end
end

function need_tool(name)
[status, ~] = system(['command -v ' name ' >/dev/null 2>&1']);
if status ~= 0
  error('demo:ffmpeg', ['%s is needed to read video files: as root, run ' ...
                        'apt-get install ffmpeg (make demo VIDEO=... does it)'], name);
end
end

function out = resize(img, width)
% Bilinear, after a box blur that keeps the shrinking from aliasing.
[h, w, ~] = size(img);
f = w / width;
[height, ~] = shrunk_size(h, w, width);
k = max(1, round(f));
box = ones(k) / k ^ 2;
[xi, yi] = meshgrid(linspace(1, w, width), linspace(1, h, height));
out = zeros(height, width, 3);
for c = 1:3
  plane = conv2(img(:, :, c), box, 'same') ./ conv2(ones(h, w), box, 'same');
  out(:, :, c) = interp2(plane, xi, yi, 'linear');
end
end
