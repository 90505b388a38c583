function img = draw_text(img, text, top, left, scale, colour)
% DRAW_TEXT  Writes TEXT (capitals, digits and a few signs) into the RGB
%   image IMG with its top left corner at (TOP, LEFT), in a 3 x 5 pixel font
%   enlarged SCALE times. Characters without a glyph are left blank.
persistent glyphs
if isempty(glyphs)
  glyphs = font();
end
text = upper(text);
for k = 1:numel(text)
  rows = glyphs(min(double(text(k)), 127) + 1, :);
  x0 = left + (k - 1) * 4 * scale;
  for r = 1:5
    for c = 1:3
      if bitand(rows(r), 2 ^ (3 - c))
        ys = top + (r - 1) * scale + (0:scale - 1);
        xs = x0 + (c - 1) * scale + (0:scale - 1);
        ys = ys(ys >= 1 & ys <= size(img, 1));
        xs = xs(xs >= 1 & xs <= size(img, 2));
        for ch = 1:3
          img(ys, xs, ch) = colour(ch);
        end
      end
    end
  end
end
end

function glyphs = font()
% One row per character code; five rows of three bits, left bit first.
glyphs = zeros(128, 5);
table = {
  '0', [7 5 5 5 7]; '1', [2 6 2 2 7]; '2', [7 1 7 4 7]; '3', [7 1 3 1 7];
  '4', [5 5 7 1 1]; '5', [7 4 7 1 7]; '6', [7 4 7 5 7]; '7', [7 1 2 2 2];
  '8', [7 5 7 5 7]; '9', [7 5 7 1 7];
  'A', [2 5 7 5 5]; 'B', [6 5 6 5 6]; 'C', [3 4 4 4 3]; 'D', [6 5 5 5 6];
  'E', [7 4 6 4 7]; 'F', [7 4 6 4 4]; 'G', [3 4 5 5 3]; 'H', [5 5 7 5 5];
  'I', [7 2 2 2 7]; 'J', [1 1 1 5 2]; 'K', [5 5 6 5 5]; 'L', [4 4 4 4 7];
  'M', [5 7 7 5 5]; 'N', [6 5 5 5 5]; 'O', [2 5 5 5 2]; 'P', [6 5 6 4 4];
  'Q', [2 5 5 6 3]; 'R', [6 5 6 5 5]; 'S', [3 4 2 1 6]; 'T', [7 2 2 2 2];
  'U', [5 5 5 5 7]; 'V', [5 5 5 5 2]; 'W', [5 5 7 7 5]; 'X', [5 5 2 5 5];
  'Y', [5 5 2 2 2]; 'Z', [7 1 2 4 7];
  ':', [0 2 0 2 0]; '.', [0 0 0 0 2]; '-', [0 0 7 0 0]; '=', [0 7 0 7 0];
  '%', [5 1 2 4 5]; '(', [1 2 2 2 1]; ')', [4 2 2 2 4]; '/', [1 1 2 4 4];
  ',', [0 0 0 2 4]};
for k = 1:size(table, 1)
  glyphs(double(table{k, 1}) + 1, :) = table{k, 2};
end
end
